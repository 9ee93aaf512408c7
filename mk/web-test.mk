# The page's browser tests: the same input scripts played against the desktop
# viewer (tools/play_desktop.cpp on Xvfb) and against the page in headless
# Chromium and Firefox; consoles, exit statuses and frames compared
# (web/tests/, node's test runner, puppeteer-core pinned by
# web/package-lock.json), and in WebKitGTK over WebDriver classic
# (web/tests/webkit.test.mjs). TV_BROWSERS=chromium (or firefox, or webkit) narrows
# test-web and test-web-glut to one browser.

WEB_NODE_MODULES := web/node_modules/.package-lock.json

.PHONY: test-web web-node-modules setup-web-test

## setup-web-test: install node, npm, chromium and firefox-esr for the browser tests
setup-web-test:
	scripts/setup.sh run test web-test
	command -v npm >/dev/null || scripts/setup.sh web-test-npm

# npm ci rewrites node_modules from the lock file; its own copy of the lock
# marks it done.
$(WEB_NODE_MODULES): web/package.json web/package-lock.json
	cd web && timeout 600 npm ci --no-audit --no-fund
	touch $@

## web-tools: node, npm and web/node_modules (ESLint, esbuild and the tests' driver), without the browsers
web-tools:
	scripts/setup.sh web-tools
	command -v npm >/dev/null || scripts/setup.sh web-test-npm
	$(MAKE) --no-print-directory $(WEB_NODE_MODULES)

## web-node-modules: web/node_modules from web/package-lock.json, and the browsers the tests drive
web-node-modules: setup-web-test
	$(MAKE) --no-print-directory web-tools

# The fixed set of random scripts (web/tests/random.test.mjs) runs here
# without its prefix search, which replays a failing script many times; a
# failure names the test-web-random command that prints the prefix.
## test-web: the page against the desktop program on the same input scripts
test-web: web build web-node-modules
	TV_BUILD_DIR=$(BUILD_DIR) TV_SITE_DIR=$(WEB_BUILD_DIR)/site TV_RANDOM_SHRINK=0 timeout 2400 node --test web/tests/

# The differential suite alone: the scripts of web/tests/cases.mjs, page
# against desktop, consoles and frames compared; part of `make check`.
.PHONY: test-web-differential

## test-web-differential: web/tests/differential.test.mjs alone, the page against the desktop program
test-web-differential: web build web-node-modules
	TV_BUILD_DIR=$(BUILD_DIR) TV_SITE_DIR=$(WEB_BUILD_DIR)/site timeout 1200 node --test web/tests/differential.test.mjs

# Random input scripts beyond the fixed set that test-web plays: COUNT
# scripts of STEPS steps from seed SEED (web/tests/random.test.mjs says
# what each is); unset, the test file's own fixed set. A failure prints its
# seed and its shortest failing prefix as a case for web/tests/cases.mjs.
RANDOM_ENV = $(if $(SEED),TV_RANDOM_SEED=$(SEED)) $(if $(COUNT),TV_RANDOM_COUNT=$(COUNT)) \
	$(if $(STEPS),TV_RANDOM_STEPS=$(STEPS))

.PHONY: test-web-random

## test-web-random: COUNT random input scripts of STEPS steps from seed SEED, page against desktop
test-web-random: web build web-node-modules
	TV_BUILD_DIR=$(BUILD_DIR) TV_SITE_DIR=$(WEB_BUILD_DIR)/site $(RANDOM_ENV) node --test web/tests/random.test.mjs
