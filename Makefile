# Entry points: setup, build, test, run.
.PHONY: setup build test run clean

setup:
	bash scripts/setup

build:
	cmake --preset default
	cmake --build --preset default

test: setup build
	ctest --preset default

run: build
	build/bin/sondrel-cli --help

clean:
	rm -rf build
