# Front door: `make run` and `make test` install what is missing, build and
# go; `make help` lists every target. The build is one CMake project whose
# configurations (desktop, web, sanitizers, ...) are named in
# CMakePresets.json; each target below picks a configuration and a build
# tree. Targets beyond the core live in mk/*.mk, one file a subject, and
# each says what it does in a `## ` line right above it.

JOBS ?= $(shell nproc)
# Warnings are errors in CI, where nobody is around to read them.
WERROR := $(if $(filter true 1,$(CI)),ON,OFF)
CMAKE_ARGS ?=
BUILD_DIR ?= build

# What `make test` runs, in this order, after building the desktop program:
# the CTest suite, the style checks, the Debian package, the web build's
# GLUT layer and WebAssembly bits, the page against the desktop program,
# then every benchmark once in its short form (that each still runs).
TEST_STEPS := ctest lint package-test test-web-glut test-web-gl test-web bench-smoke

# Every build tree that a target makes; mk/*.mk add theirs. `make clean`
# removes them all.
BUILD_TREES := $(BUILD_DIR)

.DEFAULT_GOAL := build
.PHONY: help configure build run test ctest clean

## help: list every target, one line each
help:
	@awk '/^## [a-zA-Z0-9_.-]+: / { sub(/^## /, ""); name = $$0; sub(/:.*/, "", name); \
		text = $$0; sub(/^[^:]*: /, "", text); printf "  %-20s %s\n", name, text }' \
		$(firstword $(MAKEFILE_LIST)) $(sort $(wildcard mk/*.mk))

## configure: configure the desktop build tree (build/)
configure:
	cmake --preset default -B $(BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) $(CMAKE_ARGS)

## build: build the desktop program, its tools and its tests (the default target)
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

## run: install what is missing, build, start the viewer
run:
	scripts/setup.sh run
	$(MAKE) --no-print-directory build
	scripts/run.sh $(BUILD_DIR)

# $(call timed-steps,NAME,STEPS): makes each of STEPS in turn and stops at
# the first that fails; then prints a line per step made with its wall time,
# and the total, and ends with the failing step's exit status (0 if none).
define timed-steps
	@start=$$(date +%s); status=0; lines=""; \
	for step in $(2); do \
	    begin=$$(date +%s); \
	    $(MAKE) --no-print-directory $$step; status=$$?; \
	    took=$$(($$(date +%s) - begin)); \
	    lines="$$lines$$(printf '  %-20s %5d s' $$step $$took)$$([ $$status -eq 0 ] || echo ' FAILED')\n"; \
	    [ $$status -eq 0 ] || break; \
	done; \
	printf '%s: wall time of each step\n%b  %-20s %5d s\n' $(1) "$$lines" total $$(($$(date +%s) - start)); \
	exit $$status
endef

.PHONY: setup-test

## setup-test: install the packages and locales the tests need
setup-test:
	scripts/setup.sh run test reliability

## test: install what the tests need, build, run every test (TEST_STEPS above); each step's wall time at the end
test:
	$(call timed-steps,test,setup-test build $(TEST_STEPS))

## ctest: the CTest suite of the desktop build alone
ctest: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

## clean: remove every build tree the targets make
clean:
	rm -rf $(BUILD_TREES)

include $(sort $(wildcard mk/*.mk))
