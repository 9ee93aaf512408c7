# Reliability: the sanitized test suite and the trackball fuzzer.
#
#   make test-sanitize   builds build-san with AddressSanitizer and UBSan, runs
#                        the whole CTest suite there (UBSan stops at its first
#                        error), then a bounded, deterministic fuzz run
#   make fuzz-check      the bounded fuzz run alone (FUZZ_CHECK_RUNS inputs)
#   make fuzz            a longer fuzz run (FUZZ_SECONDS), keeping its corpus
#                        in build-fuzz/corpus between runs
#
# The normal `make test` also needs this profile: its suite runs valgrind
# and hardening-check.

SAN_BUILD_DIR ?= build-san
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_CHECK_RUNS ?= 50000
FUZZ_SECONDS ?= 600
FUZZ_ARGS ?=
FUZZER := $(FUZZ_BUILD_DIR)/trackball_fuzz
# Inputs of up to 4 KiB: some 800 drag records, up to 65,536 steps each.
FUZZ_OPTIONS := -max_len=4096 -artifact_prefix=$(FUZZ_BUILD_DIR)/artifacts/ -print_final_stats=1

.PHONY: setup-reliability test-sanitize fuzz-build fuzz-check fuzz

test: setup-reliability

setup-reliability:
	scripts/setup.sh run test reliability

test-sanitize: setup-reliability
	cmake -S . -B $(SAN_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) -DTRANSFORM_VIEWER_SANITIZE=ON
	cmake --build $(SAN_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-check

fuzz-build: setup-reliability
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ -DTRANSFORM_VIEWER_WERROR=$(WERROR) \
		-DTRANSFORM_VIEWER_SANITIZE=ON -DTRANSFORM_VIEWER_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target trackball_fuzz
	mkdir -p $(FUZZ_BUILD_DIR)/artifacts

# Bounded: a fixed number of inputs from a fixed seed, starting each time
# from the seed corpus alone.
fuzz-check: fuzz-build
	rm -rf $(FUZZ_BUILD_DIR)/check-corpus
	mkdir -p $(FUZZ_BUILD_DIR)/check-corpus
	$(FUZZER) -seed=1 -runs=$(FUZZ_CHECK_RUNS) $(FUZZ_OPTIONS) $(FUZZ_ARGS) \
		$(FUZZ_BUILD_DIR)/check-corpus fuzz/corpus

fuzz: fuzz-build
	mkdir -p $(FUZZ_BUILD_DIR)/corpus
	$(FUZZER) -max_total_time=$(FUZZ_SECONDS) $(FUZZ_OPTIONS) $(FUZZ_ARGS) $(FUZZ_BUILD_DIR)/corpus fuzz/corpus
