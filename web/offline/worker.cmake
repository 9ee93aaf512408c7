# Writes SITE/sw.js, the site's service worker, from sw.js.in beside this
# script: every other file of the site with its SHA-256, and the build's name,
# a hash of all of them and of the worker's own code. Run by the web build
# after the rest of the site is in place, and by the offline tests on a copy.
#
#   cmake -DSITE=DIR -P web/offline/worker.cmake
if(NOT IS_DIRECTORY "${SITE}")
  message(FATAL_ERROR "worker.cmake: SITE=${SITE} is not a directory")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files sw.js)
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
