# Entry points: setup, build, test, run, install, package. Each first installs
# whatever is missing (quick when everything is there).
.PHONY: setup build test test-sanitize fuzz run screenshot install uninstall package windows-installer page-api clean \
	windows test-windows

# Where `make install` lays out the app; the .deb always uses /usr.
PREFIX ?= $(HOME)/.local
prefix := $(abspath $(PREFIX))

setup:
	bash scripts/setup

build: setup
	cmake --preset default
	cmake --build --preset default

test: build
	ctest --preset default
	cd page && npm test
	cd page && SONDREL_BIN_DIR=$(CURDIR)/build/bin npm run e2e

# The unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
# in build-sanitize/.
test-sanitize: setup
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# Every fuzz target for FUZZ_SECONDS each (scripts/fuzz tells more).
FUZZ_SECONDS ?= 60
fuzz: setup
	bash scripts/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The Windows programs, cross-built into build-windows/bin/ with every DLL
# they need beside them. scripts/windows-deps builds the libraries once per
# machine, into a cache outside the clone; a fresh configure follows a new
# build of them.
windows: setup
	SONDREL_WINDOWS_DEPS="$$(bash scripts/windows-deps)" cmake --preset windows --fresh
	cmake --build --preset windows --target sondrel-cli

# The Windows build's unit tests and end-to-end tests, under Wine.
test-windows: windows
	cmake --build --preset windows --target unit_tests windows_test_tools
	bash scripts/windows-test

run: build
	build/bin/sondrel

# The desktop window under a virtual display, saved to build/screenshots/.
screenshot: build
	bash scripts/screenshot

install: build
	cmake --install build --prefix "$(prefix)" --strip

uninstall:
	cmake -DPREFIX="$(prefix)" -P cmake/uninstall.cmake

# build/sondrel_<version>_<arch>.deb
package: build
	bash scripts/package

# build-windows/sondrel-<version>-windows-x86_64-setup.exe from the Windows
# program folder build-windows/bin.
windows-installer: setup
	bash scripts/windows-installer

# The page's typed commands, written from the core's declarations of them.
page-api:
	cmake --preset default
	cmake --build --preset default --target generate_page_api
	build/tools/generate_page_api .

clean:
	rm -rf build build-windows
