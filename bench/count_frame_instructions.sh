#!/bin/sh
# Counts the instructions that one frame of each bench-frame-cost benchmark
# takes, across all of the program's threads (llvmpipe draws on its own),
# under callgrind. Unlike a time, the count does not move with other work on
# the machine. Each benchmark runs twice, 50 and 150 frames, and the
# difference over 100 frames is printed, so start-up and shader compiling
# cancel out (Mesa's on-disk shader cache is off, so that both runs compile
# the same shaders). The Xvfb that the program starts is not counted.
#
#   bench/count_frame_instructions.sh [BUILD_DIR]   (default build-bench; built by `make bench`)
set -eu

build=${1:-build-bench}
program=$build/bench/bench-frame-cost
if [ ! -x "$program" ]; then
    echo "count_frame_instructions: no $program; run 'make bench' first" >&2
    exit 2
fi
if ! command -v valgrind >/dev/null; then
    echo "count_frame_instructions: needs valgrind (apt-get install valgrind)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of the whole run of one benchmark for $2 frames.
count() {
    MESA_SHADER_CACHE_DISABLE=true valgrind --tool=callgrind --callgrind-out-file="$work/out" \
        "$program" --frames="$2" --benchmark_filter="^$1/" >/dev/null 2>"$work/log" || {
        cat "$work/log" >&2
        exit 1
    }
    sed -n 's/^\(summary\|totals\): *//p' "$work/out" | head -n 1
}

printf '%-26s %s\n' benchmark "instructions a frame"
for name in clear_and_swap clear_triangle_and_swap draw_frame_at_rest draw_frame_dragging; do
    few=$(count "$name" 50)
    many=$(count "$name" 150)
    printf '%-26s %s\n' "$name" $(((many - few) / 100))
done
