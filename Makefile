# Entry points: setup, build, test, run.
.PHONY: setup build test run screenshot clean

setup:
	bash scripts/setup

build:
	cmake --preset default
	cmake --build --preset default

test: setup build
	ctest --preset default
	cd page && npm test
	cd page && SONDREL_BIN_DIR=$(CURDIR)/build/bin npm run e2e

run: build
	build/bin/sondrel

# The desktop window under a virtual display, saved to build/screenshots/.
screenshot: build
	bash scripts/screenshot

clean:
	rm -rf build
