# Style and static checks (scripts/lint.sh): the C++, then the JavaScript of
# web/ with ESLint from web/node_modules (web-tools installs it). The C++'s
# compile commands come from a configure-only tree of their own (the lint preset: clang, with every optional part that
# adds C++ sources: benchmarks, sanitizers, fuzzing), so that all of them are
# checked with their real flags.

LINT_BUILD_DIR ?= build-lint
BUILD_TREES += $(LINT_BUILD_DIR)
# Empty: clang-tidy over every translation unit. A directory: it skips those
# it found clean before, unchanged (scripts/lint.sh says what counts);
# `make check` uses $(LINT_BUILD_DIR)/tidy-clean.
LINT_CACHE ?=

.PHONY: lint controls

## lint: clang-format and clang-tidy over all C++, ESLint over web/, and the generated copies of the controls table
lint:
	scripts/setup.sh run test lint
	$(MAKE) --no-print-directory web-tools
	cmake --preset lint -B $(LINT_BUILD_DIR) >/dev/null
	LINT_CACHE=$(LINT_CACHE) scripts/lint.sh $(LINT_BUILD_DIR)
	scripts/controls.py --check

## controls: rewrite the controls tables of the README, the page and the manual from data/controls.tsv
controls:
	scripts/controls.py
