# The Debian package and the README's pictures, built in a tree of their
# own so that build/ is never touched.

PKG_BUILD_DIR ?= build-pkg
BUILD_TREES += $(PKG_BUILD_DIR)

.PHONY: package package-test screenshots package-build

## package-build: build the release program and tools in build-pkg/
package-build:
	scripts/setup.sh run package
	cmake --preset package -B $(PKG_BUILD_DIR) -DTRANSFORM_VIEWER_WERROR=$(WERROR) $(CMAKE_ARGS)
	cmake --build $(PKG_BUILD_DIR) -j $(JOBS)

## package: the .deb, in build-pkg/packages/
package: package-build
	rm -f $(PKG_BUILD_DIR)/packages/*.deb
	cd $(PKG_BUILD_DIR) && cpack -G DEB
	@ls $(PKG_BUILD_DIR)/packages/*.deb

## package-test: build the .deb, check it with lintian, install it, run it, remove it
package-test: package
	timeout 900 scripts/package-test.sh $(firstword $(wildcard $(PKG_BUILD_DIR)/packages/*.deb))

## screenshots: rewrite docs/images/*.png from the real program and real input
screenshots: package-build
	$(PKG_BUILD_DIR)/tools/screenshots docs/images $(PKG_BUILD_DIR)/transform-viewer
