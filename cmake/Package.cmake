# A Debian package from the install rules:
#   cpack -G DEB --config build/CPackConfig.cmake   ->   sonwright_<version>_<arch>.deb
# Depends: the shared libraries' packages (dpkg-shlibdeps) plus the encoders and the SoundFont
# the program runs.
set(CPACK_PACKAGE_NAME sonwright)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvane <packages@sonwright.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch audio converter")
set(CPACK_PACKAGE_DESCRIPTION [=[
Sonwright converts audio files in batches. It lists audio files of about
twenty formats, the sound tracks of video files and audio CD tracks, and
converts them to WAV, WMA, MP3, Ogg Vorbis, FLAC, Opus or AAC (M4A) with the
chosen encoder options while each row shows a live progress bar. A command
line converts without a window.]=])
set(CPACK_PACKAGE_INSTALL_DIRECTORY sonwright)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://sonwright.example.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plug-in is a package of its own, not a shared library the binary links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lame, vorbis-tools, timgm6mb-soundfont, qt6-qpa-plugins, libebur128-1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# Debian's copyright and changelog files; the manual page is compressed in the staging tree.
set(SW_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/sonwright)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data/changelog.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/changelog > ${CMAKE_BINARY_DIR}/data/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog
  VERBATIM)
add_custom_target(sw_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/data/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${CMAKE_BINARY_DIR}/data/changelog.gz DESTINATION ${SW_DOC_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageFixup.cmake)
include(CPack)
