# make test-web: the browser tests of the web build. Builds the site (make
# web) and the desktop viewer with its script player (make build), installs
# the pinned puppeteer-core, then plays the same input scripts against both
# and compares consoles, exit statuses and frames (web/tests/, node --test).
# `make test` runs it.
#
#   make web-node-modules   web/node_modules from web/package-lock.json

WEB_NODE_MODULES := web/node_modules/.package-lock.json

TEST_EXTRA += test-web

.PHONY: test-web web-node-modules setup-web-test

setup-web-test:
	scripts/setup.sh run test web-test
	command -v npm >/dev/null || scripts/setup.sh web-test-npm

# npm ci rewrites node_modules from the lock file; its own copy of the lock
# marks it done.
$(WEB_NODE_MODULES): web/package.json web/package-lock.json
	cd web && timeout 600 npm ci --no-audit --no-fund
	touch $@

web-node-modules: setup-web-test
	$(MAKE) --no-print-directory $(WEB_NODE_MODULES)

test-web: setup-web-test
	$(MAKE) --no-print-directory web
	$(MAKE) --no-print-directory build
	$(MAKE) --no-print-directory $(WEB_NODE_MODULES)
	TV_BUILD_DIR=$(BUILD_DIR) TV_SITE_DIR=$(or $(WEB_BUILD_DIR),build-web)/site timeout 900 node --test web/tests/
