# The cross build for the browser (emcmake, Debian's emscripten). Included from the top level
# before any target is made, so the launchers below reach every compile and link.

# emcc's optimiser runs its JavaScript passes under the machine's Node, which does not look in
# Debian's module folder for acorn ("Cannot find module 'acorn'" at -O2 and above). The launcher
# puts it there for every compile and link, so the build works as typed.
set(QUILLON_NODE_MODULES /usr/share/nodejs CACHE PATH "Folder holding the Node modules emcc's optimiser needs (acorn)")
foreach(language C CXX)
  set(CMAKE_${language}_COMPILER_LAUNCHER env NODE_PATH=${QUILLON_NODE_MODULES})
  set(CMAKE_${language}_LINKER_LAUNCHER env NODE_PATH=${QUILLON_NODE_MODULES})
endforeach()

# The build directory is the site: libraries and generated headers go below lib/.
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# Build-time tools (the track generator, the font embedder) are compiled like everything else and
# run under Node with the real file system. Emscripten 3.1.6's loader takes Node 18+'s fetch for
# a browser's and fails ("Failed to parse URL"), hence --no-experimental-fetch.
find_program(QUILLON_NODE NAMES node nodejs REQUIRED)
set(QUILLON_TOOL_LAUNCHER ${QUILLON_NODE} --no-experimental-fetch)
function(quillon_host_tool target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
endfunction()

# stb_truetype: Debian's libstb-dev header, compiled here since libstb.so is a host library.
find_path(QUILLON_STB_INCLUDE stb/stb_truetype.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/lib/stb-include/stb)
configure_file(${QUILLON_STB_INCLUDE}/stb/stb_truetype.h ${CMAKE_BINARY_DIR}/lib/stb-include/stb/stb_truetype.h COPYONLY)
add_library(stb STATIC ${CMAKE_CURRENT_LIST_DIR}/stb_truetype.c)
target_include_directories(stb SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/lib/stb-include)
target_compile_options(stb PRIVATE -w)
