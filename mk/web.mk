# The viewer as a static web page.
#
#   make web       install emscripten if missing, build the site into
#                  $(WEB_BUILD_DIR)/site/ (index.html and what it loads)
#   make web-run   build it and serve it on 127.0.0.1:$(WEB_PORT)
#                  (WEB_PORT=0: any free port), printing the URL

WEB_BUILD_DIR ?= build-web
WEB_PORT ?= 8080
# Debian's emscripten finds its node modules (acorn) only through NODE_PATH.
WEB_ENV := NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

.PHONY: web web-run

web:
	scripts/setup.sh web
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) >/dev/null
	$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) -j $(JOBS)
	@echo "web: the site is $(WEB_BUILD_DIR)/site/index.html"

web-run: web
	python3 web/serve.py $(WEB_BUILD_DIR)/site --port $(WEB_PORT)
