# SPDX-FileCopyrightText: 2026 The Ostrel developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installation of the program, the device library, the module emulator and the desktop entry,
# and the Debian packages built from the same rules, one per install component:
#   program -> ostrel, runtime -> libzoqhox0, dev -> libzoqhox-dev, emulator -> zoqhox-emu,
#   ctl -> zoqhox-ctl, gateway -> zoqhox-gateway. The program and the library set their own install rules in their folders;
# this file adds what belongs to no single folder.

# The program carries its own run path ($ORIGIN/../lib, set beside its target); the emulator gets
# the same, so both find the installed library whatever the working directory. An install into
# /usr drops them again (ostrel_finish_install below).
if(TARGET zoqhox-emu)
    set_property(TARGET zoqhox-emu PROPERTY INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS zoqhox-emu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT emulator)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/resources/ostrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT program)

# The SDK's examples and the tool's scripts, as Debian places examples.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libzoqhox-dev/examples
    COMPONENT dev)
if(TARGET zoqhox-ctl)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/ctl/scripts/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zoqhox-ctl/examples
        COMPONENT ctl)
endif()

# ostrel_finish_install(<target> <dir> <component>): a stripped install (cpack, cmake --install
# --strip) also drops the compiler's .comment section, as Debian's dh_strip does; an install into
# /usr drops the run path, since the library then lies where the loader always looks. Other
# prefixes keep $ORIGIN/../<libdir>, so an install into ~/.local runs as it is.
function(ostrel_finish_install target dir component)
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"${file}\" COMMAND_ERROR_IS_FATAL ANY)
        endif()
        if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
            file(RPATH_REMOVE FILE \"${file}\")
        endif()" COMPONENT ${component})
endfunction()
ostrel_finish_install(ostrel ${CMAKE_INSTALL_BINDIR} program)
ostrel_finish_install(zoqhox ${CMAKE_INSTALL_LIBDIR} runtime)
if(TARGET zoqhox-emu)
    ostrel_finish_install(zoqhox-emu ${CMAKE_INSTALL_BINDIR} emulator)
endif()
if(TARGET zoqhox-ctl)
    ostrel_finish_install(zoqhox-ctl ${CMAKE_INSTALL_BINDIR} ctl)
endif()
if(TARGET zoqhox-gateway)
    ostrel_finish_install(zoqhox-gateway ${CMAKE_INSTALL_BINDIR} gateway)
endif()

# ---- manual pages and the files every package carries ----
find_program(OSTREL_HELP2MAN help2man REQUIRED)
find_program(OSTREL_GZIP gzip REQUIRED)
set(_man ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${_man})

# ostrel_help2man(<target> <one-line summary> <component>): section 1 page from the program's --help.
function(ostrel_help2man target summary component)
    set(page ${_man}/${target}.1)
    add_custom_command(OUTPUT ${page}.gz
        # A sanitizer build's report at exit must not end up in the page, nor fail it.
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${OSTREL_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
            --name=${summary} --output=${page} $<TARGET_FILE:${target}>
        COMMAND ${OSTREL_GZIP} -9nf ${page}
        DEPENDS ${target} VERBATIM)
    add_custom_target(${target}_manpage ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

# The program has no --help of its own (Qt takes its options): a written page.
configure_file(${PROJECT_SOURCE_DIR}/packaging/ostrel.1.in ${_man}/ostrel.1 @ONLY)
add_custom_command(OUTPUT ${_man}/ostrel.1.gz
    COMMAND ${OSTREL_GZIP} -9nkf ${_man}/ostrel.1
    DEPENDS ${_man}/ostrel.1 VERBATIM)
add_custom_command(OUTPUT ${_man}/changelog.Debian.gz
    COMMAND ${OSTREL_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${_man}/changelog.Debian.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(ostrel_package_docs ALL DEPENDS ${_man}/ostrel.1.gz ${_man}/changelog.Debian.gz)
install(FILES ${_man}/ostrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
if(TARGET zoqhox-emu)
    ostrel_help2man(zoqhox-emu "emulator of a networked camera and I/O module" emulator)
endif()
# zoqhox-ctl makes its own page, from --help-all (every command and option), in ctl/.

set(_packages program:ostrel runtime:libzoqhox0 dev:libzoqhox-dev)
if(TARGET zoqhox-emu)
    list(APPEND _packages emulator:zoqhox-emu)
endif()
if(TARGET zoqhox-ctl)
    list(APPEND _packages ctl:zoqhox-ctl)
endif()
if(TARGET zoqhox-gateway)
    list(APPEND _packages gateway:zoqhox-gateway)
endif()
foreach(_pair ${_packages})
    string(REPLACE ":" ";" _pair ${_pair})
    list(GET _pair 0 _component)
    list(GET _pair 1 _package)
    string(TOUPPER ${_component} _upper)
    set(CPACK_DEBIAN_${_upper}_PACKAGE_NAME ${_package})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_man}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package} COMPONENT ${_component})
endforeach()

# ---- Debian packages ----
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "ostrel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Ostrel")
# A reserved domain: lintian takes it, and no mail reaches a stranger.
set(CPACK_PACKAGE_CONTACT "Ostrel developers <dev@ostrel.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(_debversion "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_SOURCE "ostrel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Library dependencies come from dpkg-shlibdeps; our own library is named by hand below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/zoqhox")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION "video")
# Loaded at run time, so no shared-library dependency names them: the window system plugins.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libzoqhox0 (= ${_debversion}), qt6-qpa-plugins")
# A font with Chinese glyphs (fontconfig falls back to it for the form's Chinese family names) and
# Qt's own translations: without them the Chinese texts show as boxes and Qt's buttons stay English,
# but the program runs.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "desktop client for networked camera and I/O modules
Finds camera and I/O modules on the network, shows their live video, plays
their audio, saves snapshots and recordings, and drives their serial port,
GPIO lines, I2C bus and camera controls.")

# CPack 3.25 knows no Multi-Arch field: it rides on the line of the section.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs\nMulti-Arch: same")
# The library's control files are ours: the shlibs line, the symbols file kept with its ABI, and
# the ldconfig trigger, its only ldconfig call. CPack writes ldconfig scripts into any package whose
# files it reads for dependencies, and their postrm would leave the package in state rc after a
# removal; so CPack reads nothing here and the dependencies come from dpkg-shlibdeps in the cpack
# script below.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
set(_control ${CMAKE_BINARY_DIR}/packaging/libzoqhox0)
file(WRITE ${_control}/shlibs "libzoqhox 0 libzoqhox0 (>= ${PROJECT_VERSION})\n")
configure_file(${PROJECT_SOURCE_DIR}/zoqhox/abi/libzoqhox0.symbols ${_control}/symbols COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/triggers ${_control}/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${_control}/shlibs;${_control}/symbols;${_control}/triggers")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/cpack-project.cmake CONTENT "# Read by cpack before it packs.
if(CPACK_GENERATOR STREQUAL \"DEB\")
    file(MAKE_DIRECTORY \"${_control}/shlibdeps/debian\")
    file(WRITE \"${_control}/shlibdeps/debian/control\" \"\")
    # Its one warning (the library is not in a package folder yet) says nothing here.
    execute_process(COMMAND dpkg-shlibdeps -O \"-e$<TARGET_FILE:zoqhox>\"
        WORKING_DIRECTORY \"${_control}/shlibdeps\" OUTPUT_VARIABLE _depends OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_VARIABLE _errors RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
        message(FATAL_ERROR \"dpkg-shlibdeps: \${_errors}\")
    endif()
    string(REGEX REPLACE \"^shlibs:Depends=\" \"\" CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS \"\${_depends}\")
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack-project.cmake)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "library for networked camera and I/O modules
Connects to camera and I/O modules over the network and exchanges video
frames, pictures, audio, serial data, GPIO and I2C values and settings with
them through a C interface. Also writes MJPEG recordings as AVI files.")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libzoqhox0 (= ${_debversion})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "library for networked camera and I/O modules - development files
Headers, pkg-config file and CMake package (find_package(zoqhox), target
zoqhox::zoqhox) for building programs on the zoqhox library.")

set(CPACK_DEBIAN_EMULATOR_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_EMULATOR_DESCRIPTION "emulator of a networked camera and I/O module
Plays one camera and I/O module on a loopback address: a moving test pattern
as MJPEG, YUYV or H.264, a stereo tone, a serial port, GPIO lines, an I2C
register file, camera controls and settings, with switches for faults. For
trying and testing clients without hardware.")

set(CPACK_DEBIAN_CTL_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_CTL_DESCRIPTION "command line client for networked camera and I/O modules
Queries and drives camera and I/O modules from the shell through the zoqhox
library.")
if(TARGET zoqhox-ctl)
    set(CPACK_DEBIAN_CTL_PACKAGE_DEPENDS "libzoqhox0 (= ${_debversion})")
endif()
set(CPACK_DEBIAN_GATEWAY_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_GATEWAY_DESCRIPTION "RTSP and MQTT gateway for networked camera and I/O modules
Keeps one connection to each camera and I/O module and republishes it:
pictures and sound over RTSP for any number of viewers, GPIO, serial, I2C,
camera controls and snapshots over MQTT, with Home Assistant discovery.")
if(TARGET zoqhox-gateway)
    # GStreamer's elements are loaded at run time: no shared-library dependency names them.
    set(CPACK_DEBIAN_GATEWAY_PACKAGE_DEPENDS "libzoqhox0 (= ${_debversion}), gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad")
endif()
include(CPack)
