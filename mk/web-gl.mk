# make test-web-gl: the web build's matrix code and the trackball give the
# viewer's results bit for bit in WebAssembly as natively. CTest runs the
# same check (gl_subset_wasm_bits) but skips it while emscripten is missing,
# as it is on a fresh machine when `make test` runs CTest; this runs it
# again once `make web` has installed emscripten, and fails if it cannot.

TEST_EXTRA += test-web-gl

.PHONY: test-web-gl

test-web-gl: web build
	timeout 600 tests/gl_subset_wasm_bits.sh $(BUILD_DIR)/tests/gl_subset_bits $(BUILD_DIR)/tests/wasm_bits $(CURDIR)
