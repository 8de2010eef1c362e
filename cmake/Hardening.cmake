# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Debian's hardening flags, as dpkg-buildflags gives them with hardening=+all (PIE, stack protector,
# _FORTIFY_SOURCE, format checks, RELRO, BIND_NOW), with two additions: stack clash protection,
# which Debian 12's dpkg does not hand out yet, and _FORTIFY_SOURCE at level 3 rather than 2 (GCC 12
# and glibc 2.36 have it; it also checks copies whose bound is known only at run time, where level 2
# finds no call in the device library to check at all). Every build but the sanitizer ones takes
# them, so the packages made from ./build are the hardened ones. The build type still chooses
# optimisation and debug information, and source paths stay absolute for the debugger.
option(OSTREL_HARDENING "Build with Debian's hardening flags" ON)
if(NOT OSTREL_HARDENING OR OSTREL_ASAN OR OSTREL_TSAN)
    return()
endif()

find_program(OSTREL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
            "DEB_${kind}_MAINT_STRIP=-g -O2" ${OSTREL_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(OSTREL_HARDENING_${kind} UNIX_COMMAND "${flags}")
endforeach()
list(TRANSFORM OSTREL_HARDENING_CPPFLAGS REPLACE "^-D_FORTIFY_SOURCE=2$" "-D_FORTIFY_SOURCE=3")
list(APPEND OSTREL_HARDENING_CFLAGS -fstack-clash-protection)
list(APPEND OSTREL_HARDENING_CXXFLAGS -fstack-clash-protection)
string(REPLACE ";" " " _shown "${OSTREL_HARDENING_CPPFLAGS};${OSTREL_HARDENING_CXXFLAGS};${OSTREL_HARDENING_LDFLAGS}")
message(STATUS "Hardening flags: ${_shown}")

foreach(flag ${OSTREL_HARDENING_CFLAGS})
    add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag ${OSTREL_HARDENING_CXXFLAGS})
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
# _FORTIFY_SOURCE needs optimised code (glibc warns without it), so a Debug build goes without.
foreach(flag ${OSTREL_HARDENING_CPPFLAGS})
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
endforeach()
add_link_options(${OSTREL_HARDENING_LDFLAGS})
