# Front door: `make run` and `make test` install what is missing, build and
# go. Everything else is CMake's and CTest's.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Warnings are errors in CI, where nobody is around to read them.
WERROR := $(if $(filter true 1,$(CI)),ON,OFF)
CMAKE_ARGS ?=

# Extra steps that `make test` runs after the CTest suite; mk/*.mk add to it.
TEST_EXTRA :=

.PHONY: all build configure run test clean

all: build

configure:
	cmake -S . -B $(BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run:
	scripts/setup.sh run
	$(MAKE) --no-print-directory build
	scripts/run.sh $(BUILD_DIR)

test:
	scripts/setup.sh run test
	$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(if $(strip $(TEST_EXTRA)),$(MAKE) --no-print-directory $(TEST_EXTRA))

clean:
	rm -rf $(BUILD_DIR)

-include mk/*.mk
