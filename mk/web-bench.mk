# The web benchmark and the README's pictures of the page, from the site of
# `make web`.

BENCH_WEB_ARGS ?=

.PHONY: bench-web web-screenshot

## bench-web: the viewer's page against an empty emscripten GLUT page (BENCH_WEB_ARGS="--runs 9")
bench-web: web web-node-modules
	scripts/setup.sh bench-web
	cmake --build $(WEB_BUILD_DIR) -j $(JOBS) --target bench-empty-page
	timeout 1800 node web/bench/bench.mjs --viewer $(WEB_BUILD_DIR)/site \
		--empty $(WEB_BUILD_DIR)/bench-empty --out $(WEB_BUILD_DIR)/bench-results $(BENCH_WEB_ARGS)

## web-screenshot: rewrite docs/images/web-page.png and web-phone.png (a phone's first screen) from headless Chromium
web-screenshot: web web-node-modules
	timeout 300 node web/bench/screenshot.mjs --site $(WEB_BUILD_DIR)/site --out docs/images/web-page.png
	timeout 300 node web/bench/screenshot.mjs --site $(WEB_BUILD_DIR)/site --out docs/images/web-phone.png --phone
