# Writes SITE/sw.js, the site's service worker, from sw.js.in beside this
# script: every other file of the site with its SHA-256, and the build's name,
# a hash of all of them and of the worker's own code. Run by the web build
# after the rest of the site is in place, and by the offline tests on a copy.
#
#   cmake -DSITE=DIR [-DFILES_FROM=LIST] -P web/offline/worker.cmake
#
# FILES_FROM (the web build gives it) names the site's files, one a line:
# the worker lists those, and any other file in SITE (one that an earlier
# build wrote) is removed. Without it, every file in SITE is the site's.
cmake_policy(VERSION 3.16)  # IN_LIST
if(NOT IS_DIRECTORY "${SITE}")
  message(FATAL_ERROR "worker.cmake: SITE=${SITE} is not a directory")
endif()

file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM present sw.js)
if(DEFINED FILES_FROM)
  file(STRINGS "${FILES_FROM}" files)
  foreach(name IN LISTS files)
    if(NOT EXISTS "${SITE}/${name}")
      message(FATAL_ERROR "worker.cmake: ${SITE}/${name}, a file of the site, is missing")
    endif()
  endforeach()
  foreach(name IN LISTS present)
    if(NOT name IN_LIST files)
      message(STATUS "worker.cmake: removing ${name}, which this build does not write")
      file(REMOVE "${SITE}/${name}")
    endif()
  endforeach()
else()
  set(files ${present})
endif()
list(SORT files)
set(site_files "")
set(listing "")
foreach(name IN LISTS files)
  if(name MATCHES "['\\\\]")
    message(FATAL_ERROR "worker.cmake: ${name}: a file name may hold no quote or backslash")
  endif()
  file(SHA256 "${SITE}/${name}" sum)
  string(APPEND site_files "  ['${name}', '${sum}'],\n")
  string(APPEND listing "${sum}  ${name}\n")
endforeach()

set(template "${CMAKE_CURRENT_LIST_DIR}/sw.js.in")
file(READ "${template}" code)
string(SHA256 build "${listing}${code}")
string(SUBSTRING "${build}" 0 16 build)  # 64 bits name a build well enough
# configure_file leaves sw.js alone when nothing changed, so an unchanged
# site keeps its worker and the browser installs nothing new.
configure_file("${template}" "${SITE}/sw.js" @ONLY)
