# The Debian package: "cpack -G DEB" in the build folder. It holds what
# "cmake --install" puts under /usr: the program with its demo content, the
# links XScreenSaver and XSecureLock look for, the settings page and the
# desktop entry. Its dependencies are the Debian packages of the shared
# libraries the program links, worked out by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quovix-saver)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quovix developers")
set(CPACK_PACKAGE_CONTACT "Quovix developers <quovix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quovix: animated scenes as a screen saver for XScreenSaver and XSecureLock")
set(CPACK_PACKAGE_DESCRIPTION
    "A calm animated scene drawn with OpenGL by the Quovix engine and driven by Lua scripts, installed as a saver for XScreenSaver and XSecureLock.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed through DESTDIR with the real prefix, so the links and the
# desktop entry name /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, xsecurelock")
include(CPack)
