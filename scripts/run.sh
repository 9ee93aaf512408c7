#!/bin/sh
# Starts the built viewer: on the user's display when there is one, or else
# on a private virtual X server, saving the first frame as a PNG.
#
#   scripts/run.sh BUILD_DIR [GLUT options...]
set -eu

build=$(cd "$1" && pwd)
shift
title=$(cat "$(dirname "$0")/../data/window-title.txt")

if [ -n "${DISPLAY:-}" ]; then
    exec "$build/transform-viewer" "$@"
fi

"$build/tools/first-frame" "$build/first-frame.png" "$title" "$build/transform-viewer" "$@"
