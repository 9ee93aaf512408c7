# The web build's toolchain: emscripten as Debian installs it (`cmake --preset
# web` names this file). Emscripten's JS optimiser runs on node and finds its
# modules (acorn) only through NODE_PATH, which is set here, once: for the
# configure-time checks, and through the linker launchers for every link.
set(TRANSFORM_VIEWER_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} ${TRANSFORM_VIEWER_NODE_PATH})
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
foreach(lang C CXX)
  set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${TRANSFORM_VIEWER_NODE_PATH})
endforeach()
