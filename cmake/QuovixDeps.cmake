# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
# Each is linked PRIVATE by the one engine library that uses it
# (cmake/QuovixModules.cmake); there is deliberately no target that hands
# them all out.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
# The demo's sound generator and the tests encode Ogg Vorbis.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec ogg)
# The video tool and the tests encode Theora.
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc theoradec ogg)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.3)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_package(JPEG REQUIRED)
# Xlib: adopting a saver host's window (XScreenSaver, XSecureLock).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# Nettle: MD5 digests of the text cache keys.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
