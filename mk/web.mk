# The viewer as a static web page.
#
#   make web       install emscripten if missing, build the site into
#                  $(WEB_BUILD_DIR)/site/ (index.html and what it loads)
#   make web-run   build it and serve it on 127.0.0.1:$(WEB_PORT)
#                  (WEB_PORT=0: any free port), printing the URL
#   make test-web-glut   the GLUT layer's browser tests: a GLUT event echo
#                  behind the same page, driven by real input in headless
#                  Chromium (web/glut/test/); `make test` runs them

WEB_BUILD_DIR ?= build-web
WEB_PORT ?= 8080
# Debian's emscripten finds its node modules (acorn) only through NODE_PATH.
WEB_ENV := NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

.PHONY: web web-run test-web-glut

TEST_EXTRA += test-web-glut

web:
	scripts/setup.sh web
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) -j $(JOBS)
	@echo "web: the site is $(WEB_BUILD_DIR)/site/index.html"

web-run: web
	python3 web/serve.py $(WEB_BUILD_DIR)/site --port $(WEB_PORT)

# web-node-modules (mk/web-test.mk) installs chromium, node and the pinned
# puppeteer-core.
test-web-glut: web web-node-modules
	$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) --target glut-echo
	TV_ECHO_SITE=$(WEB_BUILD_DIR)/glut-echo timeout 600 node --test web/glut/test/
