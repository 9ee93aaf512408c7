#!/bin/bash
# The web build's matrix code and trackball give the same bits in
# WebAssembly as natively for everything the viewer computes: runs
# tests/gl_subset_bits.cpp as built natively and as built by the web tree
# (em++, for node) and compares their output, line by line.
#
#   tests/gl_subset_wasm_bits.sh NATIVE_PROGRAM WASM_PROGRAM.js WORK_DIR
#
# CTest of the web build tree runs it (`make test-web-gl`).
set -euo pipefail

native=$1
wasm=$2
work=$3

if [ ! -x "$native" ]; then
    echo "no native program $native: build the native tree first (make build)" >&2
    exit 1
fi
mkdir -p "$work"
"$native" >"$work/native.txt"
# Node 20's fetch breaks emscripten 3.1.6's loader of the .wasm file.
node --no-experimental-fetch "$wasm" >"$work/wasm.txt"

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
