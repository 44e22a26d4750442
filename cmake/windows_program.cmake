# The Windows program: quillon-demo.exe (a GUI program, so a double-click opens no console),
# with the page's icon, a manifest (per-monitor DPI aware, Windows 10 and 11, UTF-8) and version
# information; its tests under Wine; the zip. Included from the top level for WIN32 builds.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUILLON_WINDOWS_DATA ${CMAKE_BINARY_DIR}/windows-data)
set(QUILLON_ICO ${QUILLON_WINDOWS_DATA}/quillon-demo.ico)
set(QUILLON_ICON_PICTURES ${PROJECT_SOURCE_DIR}/web/pictures/favicon.png ${PROJECT_SOURCE_DIR}/web/pictures/icon-192.png)
add_custom_command(
  OUTPUT ${QUILLON_ICO}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_ico.py ${QUILLON_ICO} ${QUILLON_ICON_PICTURES}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_ico.py ${QUILLON_ICON_PICTURES}
  COMMENT "Packing the page's icons into quillon-demo.ico"
  VERBATIM
)
set(QUILLON_VERSION_QUAD ${PROJECT_VERSION}.0)
string(REPLACE "." "," QUILLON_VERSION_COMMAS ${QUILLON_VERSION_QUAD})
set(QUILLON_MANIFEST ${QUILLON_WINDOWS_DATA}/quillon-demo.manifest)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/quillon-demo.manifest ${QUILLON_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/quillon-demo.rc.in ${QUILLON_WINDOWS_DATA}/quillon-demo.rc @ONLY)
set_source_files_properties(${QUILLON_WINDOWS_DATA}/quillon-demo.rc PROPERTIES OBJECT_DEPENDS "${QUILLON_ICO};${QUILLON_MANIFEST}")

# glibc's rand, sinf and cosf, the program's own console start-up and the refusal of --capture
# go straight into the program, so no library order can leave them out.
add_executable(quillon-demo WIN32
  src/main.cpp
  src/platform/c_random.cpp
  src/platform/c_trig.cpp
  src/platform/windows/startup/console.cpp
  src/capture/capture_refused.cpp
  ${QUILLON_WINDOWS_DATA}/quillon-demo.rc
)
target_link_libraries(quillon-demo PRIVATE song_lookup made_track quillon_show platform_windows platform_common)

if(QUILLON_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
  add_subdirectory(tests/audio_windows)
endif()

# The zip: quillon-demo-VERSION-windows-x64.zip with quillon-demo.exe, README.txt and
# NOTICES.txt (the licences of what the program contains: Debian's copyright files of the
# packages it was built from).
configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt.in ${QUILLON_WINDOWS_DATA}/README.txt @ONLY NEWLINE_STYLE CRLF)
set(QUILLON_NOTICE_SOURCES
  fonts-dejavu-core /usr/share/doc/fonts-dejavu-core/copyright
  libstb-dev /usr/share/doc/libstb-dev/copyright
  mingw-w64-x86-64-dev /usr/share/doc/mingw-w64-x86-64-dev/copyright
  gcc-mingw-w64-base /usr/share/doc/gcc-mingw-w64-base/copyright
)
file(READ ${PROJECT_SOURCE_DIR}/data/windows/NOTICES.txt QUILLON_NOTICES)
set(notice_files)
while(QUILLON_NOTICE_SOURCES)
  list(POP_FRONT QUILLON_NOTICE_SOURCES package file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} not found: the zip's notices need the package ${package}")
  endif()
  file(READ ${file} text)
  string(APPEND QUILLON_NOTICES "\n\n==============================================================================\n${package}\n==============================================================================\n\n${text}")
  list(APPEND notice_files ${file})
endwhile()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/windows/NOTICES.txt ${notice_files})
file(CONFIGURE OUTPUT ${QUILLON_WINDOWS_DATA}/NOTICES.txt CONTENT "${QUILLON_NOTICES}" NEWLINE_STYLE CRLF)

install(TARGETS quillon-demo RUNTIME DESTINATION .)
install(FILES ${QUILLON_WINDOWS_DATA}/README.txt ${QUILLON_WINDOWS_DATA}/NOTICES.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quillon-demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillon Demo developers")
set(CPACK_PACKAGE_FILE_NAME quillon-demo-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
