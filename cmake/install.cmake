# What `cmake --install` and `cpack` put on a machine (GNUInstallDirs layout):
#   bin/quillon-demo
#   share/quillon-demo/song.opus                    the default track as Ogg Opus
#   share/applications/org.quillon.Demo.desktop     menu entry, playing the installed track
#   share/metainfo/org.quillon.Demo.metainfo.xml    AppStream
#   share/icons/hicolor/NxN/apps/quillon-demo.png   icons, --shot of the show
#   share/man/man6/quillon-demo.6.gz
#   share/doc/quillon-demo/copyright, changelog.gz
# Sanitizer and fuzzing builds are for testing, never installed: they make none of it.
if(QUILLON_SANITIZE OR QUILLON_FUZZ)
  return()
endif()

set(QUILLON_HOMEPAGE "https://quillon-demo.example.org/" CACHE STRING "The project's home page, for the AppStream metadata")
set(QUILLON_SCREENSHOTS "${QUILLON_HOMEPAGE}docs" CACHE STRING "Where the README's pictures (docs/) are served, for the AppStream metadata")
set(QUILLON_MAINTAINER "Quillon Demo developers <quillon-demo@example.org>" CACHE STRING "The package's maintainer")
set(QUILLON_RELEASE_DATE 2026-12-16)
set(QUILLON_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quillon-demo)
set(QUILLON_ICON_SIZES 16 24 32 48 64 128 256)
# The icon's moment: the sun and skyline, which read as the show even at 16 pixels.
set(QUILLON_ICON_SECONDS 30)
set(QUILLON_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package-data)

# The default track as Ogg Opus, made from the WAV the build generated.
add_executable(encode_track tools/encode_track.cpp)
pkg_check_modules(SWRESAMPLE REQUIRED IMPORTED_TARGET libswresample libavutil)
target_link_libraries(encode_track PRIVATE PkgConfig::SNDFILE PkgConfig::SWRESAMPLE)
add_custom_command(
  OUTPUT ${QUILLON_PACKAGE_DIR}/${QUILLON_TRACK_NAME}
  COMMAND encode_track ${CMAKE_BINARY_DIR}/song.wav ${QUILLON_PACKAGE_DIR}/${QUILLON_TRACK_NAME}
  DEPENDS encode_track ${CMAKE_BINARY_DIR}/song.wav
  COMMENT "Encoding the default track as Ogg Opus"
  VERBATIM
)

# Icons drawn by the program itself, offscreen.
set(icons)
foreach(size IN LISTS QUILLON_ICON_SIZES)
  set(icon ${QUILLON_PACKAGE_DIR}/icons/${size}x${size}/quillon-demo.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLON_PACKAGE_DIR}/icons/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            $<TARGET_FILE:quillon-demo> --shot ${QUILLON_ICON_SECONDS} ${icon} --size ${size}x${size}
    DEPENDS quillon-demo
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM
  )
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The man page (written from --help by tools/make_man.sh) and the changelog, compressed as Debian
# has them: best compression, no name or time stamp.
foreach(file IN ITEMS quillon-demo.6 changelog)
  add_custom_command(
    OUTPUT ${QUILLON_PACKAGE_DIR}/${file}.gz
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/data/${file} > ${QUILLON_PACKAGE_DIR}/${file}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${file}
    VERBATIM
  )
endforeach()

configure_file(data/org.quillon.Demo.metainfo.xml.in ${QUILLON_PACKAGE_DIR}/org.quillon.Demo.metainfo.xml @ONLY)
add_custom_target(package_data ALL DEPENDS ${QUILLON_PACKAGE_DIR}/${QUILLON_TRACK_NAME} ${icons}
                  ${QUILLON_PACKAGE_DIR}/quillon-demo.6.gz ${QUILLON_PACKAGE_DIR}/changelog.gz)

install(TARGETS quillon-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUILLON_PACKAGE_DIR}/${QUILLON_TRACK_NAME} DESTINATION ${QUILLON_DATA_DIR})
# The menu entry names the installed track by its full path, known only at install time (cpack
# installs under its own prefix), so the entry plays it whatever folder the menu starts it in.
install(CODE "
  set(QUILLON_INSTALLED_TRACK \"\${CMAKE_INSTALL_PREFIX}/${QUILLON_DATA_DIR}/${QUILLON_TRACK_NAME}\")
  configure_file(${PROJECT_SOURCE_DIR}/data/org.quillon.Demo.desktop.in ${QUILLON_PACKAGE_DIR}/org.quillon.Demo.desktop @ONLY)
")
install(FILES ${QUILLON_PACKAGE_DIR}/org.quillon.Demo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILLON_PACKAGE_DIR}/org.quillon.Demo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QUILLON_PACKAGE_DIR}/quillon-demo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/copyright ${QUILLON_PACKAGE_DIR}/changelog.gz DESTINATION ${QUILLON_DOC_DIR})

# cpack: a .deb for Debian and a .tar.gz of the same tree. The .deb installs under /usr; the
# archive's tree runs from wherever it is unpacked (the program finds its track relative to itself).
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME quillon-demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillon Demo developers")
set(CPACK_PACKAGE_CONTACT "${QUILLON_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running audiovisual show in step with its music")
set(CPACK_PACKAGE_DESCRIPTION "A self-running, full-screen show: a neon road under a purple sky,\na skyline, a banded sun, falling petals, rainbow spiral arcs and a flight\nthrough a rainbow cube tunnel, drawn in step with its music for 137 seconds.\nIt can also render any moment into a PNG or capture the show into a video.")
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian keeps section games for programs in /usr/games; this one is in bin/ and plays a show.
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILLON_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Both packages install with DESTDIR, so the prefix the menu entry is written with is /usr in
# both, not the archive's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)

if(QUILLON_TESTS)
  # The packages checked with dpkg, lintian, appstreamcli and desktop-file-validate; installs
  # into a temporary folder, as the song tests do, so they take turns.
  add_test(NAME package COMMAND ${PROJECT_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(package PROPERTIES TIMEOUT 300 RESOURCE_LOCK install LABELS package)
endif()
