# Reliability: the sanitized test suite and the trackball fuzzer.
# `make test` installs this profile too: its suite runs valgrind and
# hardening-check.

SAN_BUILD_DIR ?= build-san
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_CHECK_RUNS ?= 50000
FUZZ_SECONDS ?= 600
FUZZ_ARGS ?=
FUZZER := $(FUZZ_BUILD_DIR)/trackball_fuzz
# Inputs of up to 4 KiB: some 800 drag records, up to 65,536 steps each.
FUZZ_OPTIONS := -max_len=4096 -artifact_prefix=$(FUZZ_BUILD_DIR)/artifacts/ -print_final_stats=1
BUILD_TREES += $(SAN_BUILD_DIR) $(FUZZ_BUILD_DIR)

.PHONY: sanitize-build test-sanitize fuzz-build fuzz-check fuzz

## sanitize-build: build everything under AddressSanitizer and UBSan in build-san/
sanitize-build:
	scripts/setup.sh run test reliability
	cmake --preset sanitize -B $(SAN_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR)
	cmake --build $(SAN_BUILD_DIR) -j $(JOBS)

## test-sanitize: the whole CTest suite under AddressSanitizer and UBSan, then a bounded fuzz run
test-sanitize: sanitize-build
	ctest --test-dir $(SAN_BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-check

## fuzz-build: build the trackball fuzzer (clang, libFuzzer) in build-fuzz/
fuzz-build:
	scripts/setup.sh run test reliability
	cmake --preset fuzz -B $(FUZZ_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target trackball_fuzz
	mkdir -p $(FUZZ_BUILD_DIR)/artifacts

# Bounded: a fixed number of inputs from a fixed seed, starting each time
# from the seed corpus alone.
## fuzz-check: FUZZ_CHECK_RUNS fuzz inputs from a fixed seed and the seed corpus
fuzz-check: fuzz-build
	rm -rf $(FUZZ_BUILD_DIR)/check-corpus
	mkdir -p $(FUZZ_BUILD_DIR)/check-corpus
	$(FUZZER) -seed=1 -runs=$(FUZZ_CHECK_RUNS) $(FUZZ_OPTIONS) $(FUZZ_ARGS) \
		$(FUZZ_BUILD_DIR)/check-corpus fuzz/corpus

## fuzz: a longer fuzz run (FUZZ_SECONDS), keeping its corpus in build-fuzz/corpus
fuzz: fuzz-build
	mkdir -p $(FUZZ_BUILD_DIR)/corpus
	$(FUZZER) -max_total_time=$(FUZZ_SECONDS) $(FUZZ_OPTIONS) $(FUZZ_ARGS) $(FUZZ_BUILD_DIR)/corpus fuzz/corpus
