# make lint: clang-format and clang-tidy over all C++ code (scripts/lint.sh).
# The compile commands come from a configure-only tree of its own, set up
# with clang and every optional part that adds C++ sources (benchmarks,
# sanitizers, fuzzing), so that all of them are checked with their real flags.

LINT_BUILD_DIR ?= build-pkg/lint
LINT_CMAKE_ARGS := -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	-DTRANSFORM_VIEWER_BENCH=ON -DTRANSFORM_VIEWER_SANITIZE=ON -DTRANSFORM_VIEWER_FUZZ=ON

TEST_EXTRA += lint

.PHONY: lint

lint:
	scripts/setup.sh run test lint
	cmake -S . -B $(LINT_BUILD_DIR) $(LINT_CMAKE_ARGS) >/dev/null
	scripts/lint.sh $(LINT_BUILD_DIR)
