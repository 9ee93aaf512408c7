# make test-repeat: the CTest suites, plain and sanitized, run again and
# again, to find the tests that fail by chance rather than by a change.
# Half the runs have no load added and half run beside stress-ng, one
# CPU worker a core; at the end each failing test is named with how many
# runs it failed in and the output of its first failure.
#
#   make test-repeat                 10 runs of each suite, 5 quiet and 5 loaded
#   make test-repeat RUNS=40         20 quiet and 20 loaded
#   make test-repeat REPEAT_DIRS=build-san    the sanitized suite alone

RUNS ?= 10
REPEAT_DIRS ?= $(BUILD_DIR) $(SAN_BUILD_DIR)
REPEAT_QUIET := $(shell echo $$(( ($(RUNS) + 1) / 2 )))
REPEAT_LOADED := $(shell echo $$(( $(RUNS) / 2 )))

.PHONY: test-repeat

## test-repeat: the plain and sanitized CTest suites RUNS times (10), half beside stress-ng; each failing test counted
test-repeat: build sanitize-build setup-load
	@status=0; \
	scripts/test_repeat.py --runs $(REPEAT_QUIET) --jobs $(JOBS) $(REPEAT_DIRS) || status=1; \
	if [ $(REPEAT_LOADED) -gt 0 ]; then \
	    scripts/test_repeat.py --runs $(REPEAT_LOADED) --jobs $(JOBS) --load $(REPEAT_DIRS) || status=1; \
	fi; \
	exit $$status
