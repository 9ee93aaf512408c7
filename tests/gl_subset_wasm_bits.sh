#!/bin/bash
# The web build's matrix code and trackball give the same bits in
# WebAssembly as natively for everything the viewer computes: builds
# tests/gl_subset_bits.cpp with em++, runs it under node and compares its
# output with the native build's, line by line.
#
#   tests/gl_subset_wasm_bits.sh NATIVE_PROGRAM WORK_DIR SOURCE_DIR
#
# Exit status 77 (a skip for CTest) when emscripten or node is missing; `make
# web` installs them.
set -euo pipefail

native=$1
work=$2
root=$3

if ! command -v em++ >/dev/null || ! command -v node >/dev/null; then
    echo "skipped: em++ or node is not installed (make web installs them)"
    exit 77
fi

mkdir -p "$work"
# Debian's emscripten finds its node modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The web build's own optimisation level, for the same code generation.
em++ -std=c++17 -Os -sENVIRONMENT=node -sEXIT_RUNTIME=1 \
    -I"$root/web/gl" -I"$root/src/trackball" \
    "$root/tests/gl_subset_bits.cpp" "$root/web/gl/matrix_stack.cpp" \
    "$root/src/trackball/vector.cpp" "$root/src/trackball/rotation.cpp" \
    -o "$work/gl_subset_bits.js"

"$native" >"$work/native.txt"
# Node 20's fetch breaks emscripten 3.1.6's loader of the .wasm file.
node --no-experimental-fetch "$work/gl_subset_bits.js" >"$work/wasm.txt"

viewer_lines=$(grep -c '^viewer' "$work/native.txt" || true)
if [ "$viewer_lines" -lt 1000 ]; then
    echo "the native program printed only $viewer_lines results of the viewer's own" >&2
    exit 1
fi
# What the viewer computes must match exactly.
if ! cmp -s <(grep '^viewer' "$work/native.txt") <(grep '^viewer' "$work/wasm.txt"); then
    echo "WebAssembly and native bits differ; first differences (< native, > wasm):" >&2
    diff <(grep '^viewer' "$work/native.txt") <(grep '^viewer' "$work/wasm.txt") | head -20 >&2
    exit 1
fi
echo "same bits in WebAssembly and natively: $viewer_lines results of the viewer's own turns, drags and projections"
# Angles the viewer never turns by: said, not failed.
other=$(paste -d '|' <(grep '^other' "$work/native.txt") <(grep '^other' "$work/wasm.txt") |
    awk -F '|' '$1 != $2' | wc -l)
echo "note: $other of $(grep -c '^other' "$work/native.txt") turns by other angles differ in the last bit (musl's sinf/cosf against glibc's)"
