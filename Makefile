# A thin layer over the CMake presets.
.PHONY: all build test test-asan demo clean

all: build

build:
	cmake --preset dev >/dev/null
	cmake --build --preset dev

test:
	cmake --workflow --preset dev

test-asan:
	cmake --workflow --preset asan

demo: build
	@bash examples/demo.sh

clean:
	rm -rf build
