# Installation of the program, the device library, the module emulator and the desktop entry,
# and the Debian package built from the same rules. The program and the library set their own
# install rules in their folders; this file adds what belongs to no single folder.

# The program carries its own run path ($ORIGIN/../lib, set beside its target); the emulator gets
# the same, so both find the installed library whatever the working directory.
if(TARGET zoqhox-emu)
    set_property(TARGET zoqhox-emu PROPERTY INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS zoqhox-emu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/resources/ostrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# ---- Debian package ----
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "ostrel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Ostrel")
set(CPACK_PACKAGE_CONTACT "Ostrel developers <ostrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for networked camera and I/O modules")
set(CPACK_PACKAGE_DESCRIPTION
    "Finds modules on the network, shows their live video, plays their audio, saves snapshots and \
recordings, and drives their serial port, GPIO lines, I2C bus and camera controls. Ships its device \
library and a module emulator for use without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Library dependencies come from dpkg-shlibdeps; our own library is found inside the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/zoqhox")
# Loaded at run time, so no shared-library dependency names them: the window system plugins, and
# a font with Chinese glyphs (fontconfig falls back to it for the form's Chinese family names).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei")
include(CPack)
