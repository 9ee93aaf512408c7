# The benchmarks: the viewer against a bare GLUT program, then the page
# against an empty emscripten GLUT page. Their figures are not part of
# `make test`, but their short form (bench-smoke) is: a bench that no longer
# runs fails the suite.

BENCH_BUILD_DIR ?= build-bench
BENCH_OUT ?= $(BENCH_BUILD_DIR)/results
BENCH_ARGS ?=
BUILD_TREES += $(BENCH_BUILD_DIR)

.PHONY: bench bench-desktop bench-smoke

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

## bench-smoke: every bench once in a short form (one run, few events; figures apart, meaningless), each step's wall time
bench-smoke:
	$(call timed-steps,bench-smoke,bench-desktop bench-web bench-web-panel bench-web-outside)

# The short form: what bench-smoke hands each bench (bench-web's second half
# is bench-web-history), its figures written apart from the real ones. They
# show that each bench still runs to its end, nothing more.
bench-smoke: export BENCH_OUT := $(BENCH_BUILD_DIR)/smoke
bench-smoke: export BENCH_ARGS := --runs 1 --idle-seconds 0 --latency-events 10 --flood-events 50 --frame-repetitions 1
bench-smoke: export BENCH_WEB_OUT := $(WEB_BUILD_DIR)/bench-smoke
bench-smoke: export BENCH_WEB_ARGS := --runs 1 --moves 10 --idle-seconds 0.5 --profiles desktop,phone
bench-smoke: export BENCH_WEB_HISTORY_ARGS := --runs 1 --seeds 1
bench-smoke: export BENCH_WEB_PANEL_ARGS := --runs 1 --moves 10
bench-smoke: export BENCH_WEB_OUTSIDE_ARGS := --runs 1 --moves 10
