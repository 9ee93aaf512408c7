# The viewer as a static web page, built by the root CMake project with the
# web preset (emscripten) in a tree of its own.

WEB_BUILD_DIR ?= build-web
WEB_PORT ?= 8080
BUILD_TREES += $(WEB_BUILD_DIR)

.PHONY: web web-configure web-run test-web-gl test-web-glut

## web-configure: configure the web build tree (build-web/), installing emscripten and web/node_modules if missing
web-configure:
	scripts/setup.sh web
	$(MAKE) --no-print-directory web-tools
	cmake --preset web -B $(WEB_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) \
		-DTRANSFORM_VIEWER_NATIVE_BUILD_DIR=$(CURDIR)/$(BUILD_DIR) >/dev/null

## web: build the static site into build-web/site/ (index.html and what it loads)
web: web-configure
	cmake --build $(WEB_BUILD_DIR) -j $(JOBS)
	@echo "web: the site is $(WEB_BUILD_DIR)/site/index.html"

## web-run: build the site and serve it on 127.0.0.1:WEB_PORT (0: any free port), printing the URL
web-run: web
	python3 web/serve.py $(WEB_BUILD_DIR)/site --port $(WEB_PORT)

## test-web-gl: the web build's matrix code and trackball give the native build's results bit for bit
test-web-gl: web build
	cmake --build $(WEB_BUILD_DIR) -j $(JOBS) --target gl_subset_bits
	ctest --test-dir $(WEB_BUILD_DIR) --output-on-failure -R gl_subset_wasm_bits

## test-web-glut: the GLUT layer's browser tests: a GLUT event echo behind the page, real input
test-web-glut: web web-node-modules
	cmake --build $(WEB_BUILD_DIR) -j $(JOBS) --target glut-echo glut-echo-offline
	TV_ECHO_SITE=$(WEB_BUILD_DIR)/glut-echo timeout 600 node --test web/glut/test/
