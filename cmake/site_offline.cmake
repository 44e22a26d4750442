# Writes a built site's service_worker.js from its template: the files the page fetches to play,
# each with its SHA-256, and the build's name made of them. Run after the site's files are built:
#   cmake -DSITE=DIR -DTEMPLATE=web/service_worker.js -P cmake/site_offline.cmake
# Left out: the worker itself, and what only installers and link previews fetch (the manifest,
# the icons, the share picture) or the browser for its tab (the favicon). The music files of a
# site built around a song are listed apart: the worker keeps only the one the page played.
cmake_minimum_required(VERSION 3.25)
if(NOT SITE OR NOT TEMPLATE)
  message(FATAL_ERROR "usage: cmake -DSITE=DIR -DTEMPLATE=service_worker.js -P site_offline.cmake")
endif()
set(not_played service_worker.js manifest.webmanifest favicon.png icon-192.png icon-512.png share.png)

file(GLOB_RECURSE names RELATIVE ${SITE} ${SITE}/*)
list(SORT names)
set(files "")
set(music "")
foreach(name IN LISTS names)
  if(name IN_LIST not_played)
    continue()
  endif()
  file(SHA256 ${SITE}/${name} hash)
  if(name MATCHES "^song\\.")
    string(APPEND music "\n  '${name}': '${hash}',")
  else()
    string(APPEND files "\n  '${name}': '${hash}',")
  endif()
endforeach()
set(QUILLON_SITE_FILES "{${files}\n}")
set(QUILLON_SITE_MUSIC_FILES "{${music}\n}")
string(SHA256 build "${files}${music}")
string(SUBSTRING ${build} 0 16 QUILLON_SITE_BUILD)
# Rewritten only when the lists change, so an unchanged site keeps its worker.
configure_file(${TEMPLATE} ${SITE}/service_worker.js @ONLY)
