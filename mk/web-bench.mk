# The web benchmarks and the README's pictures of the page, from the site of
# `make web`.

BENCH_WEB_ARGS ?=
BENCH_WEB_OUT ?= $(WEB_BUILD_DIR)/bench-results
BENCH_WEB_PANEL_ARGS ?=
BENCH_WEB_HISTORY_ARGS ?=

.PHONY: bench-web web-screenshot bench-web-panel bench-web-history bench-web-outside

## bench-web: the viewer's page against an empty emscripten GLUT page, then the history's figures (BENCH_WEB_ARGS="--runs 9")
bench-web: web web-node-modules
	scripts/setup.sh bench-web
	cmake --build $(WEB_BUILD_DIR) -j $(JOBS) --target bench-empty-page
	timeout 1800 node web/bench/bench.mjs --viewer $(WEB_BUILD_DIR)/site \
		--empty $(WEB_BUILD_DIR)/bench-empty --out $(BENCH_WEB_OUT) $(BENCH_WEB_ARGS)
	$(MAKE) --no-print-directory bench-web-history

## bench-web-history: link lengths; the history's steps, link load, step cost and memory against its length (BENCH_WEB_HISTORY_ARGS="--runs 9")
bench-web-history: web web-node-modules
	timeout 1800 node web/bench/history-cost.mjs --site $(WEB_BUILD_DIR)/site $(BENCH_WEB_HISTORY_ARGS)

## bench-web-panel: main-thread time per drag frame with the state panel against without (BENCH_WEB_PANEL_ARGS="--runs 7")
bench-web-panel: web web-node-modules
	timeout 1800 node web/bench/panel-cost.mjs --site $(WEB_BUILD_DIR)/site $(BENCH_WEB_PANEL_ARGS)

## bench-web-outside: main-thread time per drag frame with the outside view shown against hidden (BENCH_WEB_OUTSIDE_ARGS="--runs 7")
bench-web-outside: web web-node-modules
	timeout 1800 node web/bench/outside-cost.mjs --site $(WEB_BUILD_DIR)/site $(BENCH_WEB_OUTSIDE_ARGS)

## web-screenshot: rewrite docs/images/web-page.png, web-panel.png, web-phone.png and web-outside.png from headless Chromium
web-screenshot: web web-node-modules
	timeout 300 node web/bench/screenshot.mjs --site $(WEB_BUILD_DIR)/site --out docs/images/web-page.png \
		--panel-out docs/images/web-panel.png
	timeout 300 node web/bench/screenshot.mjs --site $(WEB_BUILD_DIR)/site --out docs/images/web-phone.png --phone
	timeout 300 node web/bench/screenshot.mjs --site $(WEB_BUILD_DIR)/site --out docs/images/web-outside.png --outside
