# The Debian package and the README pictures, built in their own tree so the
# lead's build/ is never touched.
#
#   make package        build the .deb (in $(PKG_BUILD_DIR)/packages/)
#   make package-test   build it, check it with lintian, install it, run it, remove it
#   make screenshots    regenerate docs/images/*.png from the real program

PKG_BUILD_DIR ?= build-pkg

TEST_EXTRA += package-test

.PHONY: package package-test screenshots package-build

package-build:
	scripts/setup.sh run package
	cmake -S . -B $(PKG_BUILD_DIR) -DBUILD_TESTING=OFF -DTRANSFORM_VIEWER_WERROR=$(WERROR) $(CMAKE_ARGS)
	cmake --build $(PKG_BUILD_DIR) -j $(JOBS)

package: package-build
	rm -f $(PKG_BUILD_DIR)/packages/*.deb
	cd $(PKG_BUILD_DIR) && cpack -G DEB
	@ls $(PKG_BUILD_DIR)/packages/*.deb

package-test: package
	timeout 900 scripts/package-test.sh $(firstword $(wildcard $(PKG_BUILD_DIR)/packages/*.deb))

screenshots: package-build
	$(PKG_BUILD_DIR)/tools/screenshots docs/images $(PKG_BUILD_DIR)/transform-viewer
