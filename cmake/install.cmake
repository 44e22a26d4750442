# What `cmake --install` and `cpack` put on a machine (GNUInstallDirs layout):
#   bin/quillon-demo
#   share/applications/org.quillon.Demo.desktop     menu entry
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
add_custom_target(package_data ALL DEPENDS ${icons}
                  ${QUILLON_PACKAGE_DIR}/quillon-demo.6.gz ${QUILLON_PACKAGE_DIR}/changelog.gz)

install(TARGETS quillon-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/org.quillon.Demo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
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
# Both packages install with DESTDIR under /usr.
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
