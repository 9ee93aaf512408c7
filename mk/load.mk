# make test-under-load: the suite on a machine whose every core is busy with
# other work, as CI's shared machines often are. stress-ng keeps one CPU
# worker a core running beside the suite, which runs LOAD_RUNS times in a
# row; each run's wall time is printed, and stress-ng is stopped however the
# runs end.
#
#   make test-under-load                           make test, three times
#   make test-under-load LOAD_RUNS=1 LOAD_TARGETS="test test-sanitize"
#   make test-under-load LOAD_WORKERS=4            more load than cores

LOAD_RUNS ?= 3
LOAD_TARGETS ?= test
LOAD_WORKERS ?= $(shell nproc)

.PHONY: test-under-load setup-load

## setup-load: install stress-ng, the load generator of test-under-load
setup-load:
	scripts/setup.sh load

## test-under-load: make test (LOAD_TARGETS) LOAD_RUNS times (3) beside stress-ng --cpu, one worker a core
test-under-load: setup-load
	@stress-ng --cpu $(LOAD_WORKERS) --quiet & stress=$$!; \
	trap 'kill $$stress 2>/dev/null; wait $$stress 2>/dev/null' EXIT; \
	trap 'exit 130' INT TERM; \
	echo "test-under-load: stress-ng --cpu $(LOAD_WORKERS) (pid $$stress) beside $(LOAD_RUNS) run(s) of make $(LOAD_TARGETS)"; \
	times=""; failed=0; \
	for run in $$(seq 1 $(LOAD_RUNS)); do \
	    start=$$(date +%s); \
	    if $(MAKE) --no-print-directory $(LOAD_TARGETS); then result=passed; else result=FAILED; failed=$$((failed + 1)); fi; \
	    took=$$(($$(date +%s) - start)); \
	    times="$$times $${took}s($$result)"; \
	    echo "test-under-load: run $$run of $(LOAD_RUNS): $$result in $$took s"; \
	done; \
	echo "test-under-load: wall times:$$times; $$failed of $(LOAD_RUNS) run(s) failed"; \
	test $$failed -eq 0
