# `make bench`: the viewer against a bare GLUT program. Installs what it
# needs, builds in its own directory with the benchmark switched on, runs
# the driver, prints the table and writes the plot; then the web page against
# an empty emscripten GLUT page (`make bench-web`, mk/web-bench.mk). Not part
# of `make test`.
#
#   make bench [BENCH_ARGS="--runs 7"]   (bench-driver's options)

BENCH_BUILD_DIR ?= build-bench
BENCH_OUT ?= $(BENCH_BUILD_DIR)/results
BENCH_ARGS ?=

.PHONY: bench

bench:
	scripts/setup.sh run bench
	cmake -S . -B $(BENCH_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) -DTRANSFORM_VIEWER_BENCH=ON \
		-DBUILD_TESTING=OFF $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target bench-driver
	$(BENCH_BUILD_DIR)/bench/bench-driver --out $(BENCH_OUT) $(BENCH_ARGS)
	$(MAKE) --no-print-directory bench-web
