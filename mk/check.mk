# make check: the quick loop after an edit to src/ or web/. It builds what
# changed and runs the tests such an edit most often breaks, in a few
# minutes from a warm build: the CTest suite but its cases labelled slow
# (the soak and memcheck), the lint (clang-tidy skipping what it found clean
# before, unchanged), the WebAssembly bits check, and the page against the
# desktop program on the differential scripts in one browser (Chromium
# unless TV_BROWSERS says otherwise). What it leaves out,
# and CI does not, is listed in CONTRIBUTING.md; `make test` runs it all.

CHECK_STEPS := setup-test build ctest-fast lint test-web-gl test-web-differential

.PHONY: check ctest-fast

## ctest-fast: the CTest suite of the desktop build without its cases labelled slow (the soak, memcheck)
ctest-fast: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE slow

## check: the quick loop (CHECK_STEPS): CTest but the slow cases, lint, test-web-gl, the differential suite in Chromium
check: export TV_BROWSERS ?= chromium
check: export LINT_CACHE ?= $(LINT_BUILD_DIR)/tidy-clean
check:
	$(call timed-steps,check,$(CHECK_STEPS))
