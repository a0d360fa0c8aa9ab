# The Debian package: `cpack -G DEB` in the build folder makes kestrix_VERSION_amd64.deb of the
# installed kit and game (cmake/install.cmake, game/). The libraries it links are found by
# dpkg-shlibdeps; those the runtime loads at first use are named here: the ones every program
# may need as Depends, those of single features (module music, MIDI, CD audio, the set-up
# dialog) as Recommends. kxc needs gcc, and g++ to link stand-alone executables (kxc --exe).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrix developers <developers@kestrix.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runtime and compiler of a BASIC dialect for 2D games")
set(CPACK_PACKAGE_DESCRIPTION
  "Kestrix compiles programs in a BASIC dialect made for 2D games (graphics,\n"
  "images, sound, input, files, network sessions) and runs them. The package\n"
  "holds the compiler kxc, the tools kxrun, kxcc and kxmod, the runtime library\n"
  "and the SDK for modules in C, the command reference, a tutorial, examples,\n"
  "and the arcade game Gorvelle.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gcc, g++, libfreeimage3, libfreetype6, libfontconfig1, libenet7, libasound2, libxkbcommon-x11-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libopenmpt0, libfluidsynth3, libcdio19, libcdio-cdda2, libcdio-paranoia2, libgtk-3-0, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)

# The files Debian wants beside every package's documentation.
set(KX_PACKAGING ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${KX_PACKAGING})
add_custom_command(OUTPUT ${KX_PACKAGING}/changelog.gz
  COMMAND sh -c "gzip -9n < '${CMAKE_SOURCE_DIR}/packaging/changelog' > '${KX_PACKAGING}/changelog.gz'"
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(kx_packaging_files ALL DEPENDS ${KX_PACKAGING}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${KX_PACKAGING}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrix)
# zlib is linked into kxrun on purpose; the override says why.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME kestrix)
include(CPack)
