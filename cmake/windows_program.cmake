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

# glibc's rand, the program's own console start-up and the refusal of --capture go straight into
# the program, so no library order can leave them out.
add_executable(quillon-demo WIN32
  src/main.cpp
  src/platform/c_random.cpp
  src/platform/windows/startup/console.cpp
  src/capture/capture_refused.cpp
  ${QUILLON_WINDOWS_DATA}/quillon-demo.rc
)
target_link_libraries(quillon-demo PRIVATE song_lookup made_track quillon_show platform_windows platform_common)

if(QUILLON_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
