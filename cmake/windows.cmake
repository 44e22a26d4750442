# The Windows program, cross-built with Debian's MinGW-w64 (cmake/mingw-w64-x86_64.cmake; the
# "windows" preset). Included from the top level before any target is made.

# Wine runs the build's tools (the font embedder, make_track) and the tests, in the build's own
# prefix, made fresh at every configure.
find_program(QUILLON_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(QUILLON_XVFB_RUN xvfb-run NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUILLON_WINE)
  message(FATAL_ERROR "wine64 not found in /usr/lib/wine: install wine64 (the build runs its tools under Wine)")
endif()
set(QUILLON_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
if(NOT EXISTS ${QUILLON_WINE_PREFIX}/system.reg)
  message(STATUS "Making the Wine prefix ${QUILLON_WINE_PREFIX}")
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/wine)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine_run.sh ${QUILLON_WINE_PREFIX} wineboot --init
                  RESULT_VARIABLE wine_status OUTPUT_QUIET ERROR_QUIET)
  if(NOT EXISTS ${QUILLON_WINE_PREFIX}/system.reg)
    message(FATAL_ERROR "Wine could not make its prefix ${QUILLON_WINE_PREFIX} (status ${wine_status})")
  endif()
endif()
set(QUILLON_TOOL_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/wine_run.sh ${QUILLON_WINE_PREFIX})
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLON_TOOL_LAUNCHER})
function(quillon_host_tool target)
endfunction()

# Everything linked in: the program needs no DLL beside it, only Windows' own.
add_link_options(-static -static-libgcc -static-libstdc++)

# stb_truetype and stb_image_write: Debian's libstb-dev headers, compiled here since libstb.so is
# a host library. Only the stb folder is put on the include path (through a link), never
# /usr/include, whose glibc headers must not reach MinGW's.
find_path(QUILLON_STB_INCLUDE stb/stb_truetype.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(QUILLON_STB_LINK_DIR ${CMAKE_BINARY_DIR}/stb-include)
file(MAKE_DIRECTORY ${QUILLON_STB_LINK_DIR})
file(CREATE_LINK ${QUILLON_STB_INCLUDE}/stb ${QUILLON_STB_LINK_DIR}/stb SYMBOLIC)
add_library(stb STATIC ${CMAKE_CURRENT_LIST_DIR}/stb_truetype.c ${CMAKE_CURRENT_LIST_DIR}/stb_image_write.c)
target_include_directories(stb SYSTEM PUBLIC ${QUILLON_STB_LINK_DIR})
target_compile_options(stb PRIVATE -w)
