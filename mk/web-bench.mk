# The web benchmark and the README's picture of the page. Both build the
# viewer's site with `make web` in a tree of their own, so build-web/ is never
# touched.
#
#   make bench-web [BENCH_WEB_ARGS="--runs 9"]   the viewer's page against an
#       empty emscripten GLUT page (web/bench/bench.mjs's options); `make
#       bench` runs it too. Figures go to $(WEB_BENCH_DIR)/results/.
#   make web-screenshot   docs/images/web-page.png and web-panel.png from
#                  headless Chromium
#   make bench-web-panel [BENCH_WEB_PANEL_ARGS="--runs 7"]   main-thread time
#                  per drag frame of the page with its state panel against the
#                  same page without it (web/bench/panel-cost.mjs)

WEB_BENCH_DIR ?= build-web-bench
WEB_BENCH_SITE := $(WEB_BENCH_DIR)/viewer/site
BENCH_WEB_ARGS ?=
# Emscripten's own GLUT and GL on WebGL 2, optimised for size like the
# viewer's page; no eval (the page's policy forbids it). emcc runs under
# mk/web.mk's WEB_ENV.
WEB_BENCH_EMFLAGS := -Os -sENVIRONMENT=web -sDYNAMIC_EXECUTION=0 -sMIN_WEBGL_VERSION=2 \
	-sMAX_WEBGL_VERSION=2 -lglut -lGL

.PHONY: bench-web bench-web-sites web-screenshot bench-web-panel

$(WEB_BENCH_DIR)/empty/index.html: web/bench/empty.c web/bench/empty.html web/bench/empty-page.js
	mkdir -p $(@D)
	$(WEB_ENV) emcc $(WEB_BENCH_EMFLAGS) web/bench/empty.c -o $(@D)/empty.js
	cp web/bench/empty-page.js $(@D)/empty-page.js
	cp web/bench/empty.html $@

bench-web-sites: web-node-modules
	scripts/setup.sh bench-web
	$(MAKE) --no-print-directory web WEB_BUILD_DIR=$(WEB_BENCH_DIR)/viewer
	$(MAKE) --no-print-directory $(WEB_BENCH_DIR)/empty/index.html

bench-web: bench-web-sites
	timeout 1800 node web/bench/bench.mjs --viewer $(WEB_BENCH_SITE) --empty $(WEB_BENCH_DIR)/empty \
		--out $(WEB_BENCH_DIR)/results $(BENCH_WEB_ARGS)

web-screenshot: web-node-modules
	$(MAKE) --no-print-directory web WEB_BUILD_DIR=$(WEB_BENCH_DIR)/viewer
	timeout 300 node web/bench/screenshot.mjs --site $(WEB_BENCH_SITE) --out docs/images/web-page.png

BENCH_WEB_PANEL_ARGS ?=

bench-web-panel: web-node-modules
	$(MAKE) --no-print-directory web WEB_BUILD_DIR=$(WEB_BENCH_DIR)/viewer
	timeout 1800 node web/bench/panel-cost.mjs --site $(WEB_BENCH_SITE) $(BENCH_WEB_PANEL_ARGS)
