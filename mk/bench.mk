# The benchmarks: the viewer against a bare GLUT program, then the page
# against an empty emscripten GLUT page. Not part of `make test`.

BENCH_BUILD_DIR ?= build-bench
BENCH_OUT ?= $(BENCH_BUILD_DIR)/results
BENCH_ARGS ?=
BUILD_TREES += $(BENCH_BUILD_DIR)

.PHONY: bench bench-desktop

## bench-desktop: the viewer against a bare GLUT program: table and plot (BENCH_ARGS="--runs 7")
bench-desktop:
	scripts/setup.sh run bench
	cmake --preset bench -B $(BENCH_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target bench-driver
	$(BENCH_BUILD_DIR)/bench/bench-driver --out $(BENCH_OUT) $(BENCH_ARGS)

## bench: both benchmarks, desktop and web (docs/performance.md explains the figures)
bench:
	$(MAKE) --no-print-directory bench-desktop
	$(MAKE) --no-print-directory bench-web
