# A thin layer over the CMake presets.
.PHONY: all build test test-asan demo bench bench-quick fuzz clean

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

# Timings and peak memory on generated files, in a Release build of its own; make
# bench-quick (or BENCH_ARGS=--quick) for a short run on the small files alone.
bench:
	cmake --preset release >/dev/null
	cmake --build --preset release --target zask_bench
	build/release/bin/zask_bench $(BENCH_ARGS)

bench-quick:
	$(MAKE) bench BENCH_ARGS=--quick

# Redraws docs/screens/*.svg, the README's pictures, from the programs' own screens.
.PHONY: screens
screens:
	cmake --preset dev >/dev/null
	cmake --build --preset dev --target screens
	build/bin/screens

# The libFuzzer targets of fuzz/ (clang, ASan and UBSan), each run FUZZ_SECONDS (60) seconds.
fuzz:
	$(MAKE) -C fuzz -j8 all
	$(MAKE) -C fuzz run

clean:
	rm -rf build

# make install [PREFIX=/usr/local] [DESTDIR=/scratch/root]
PREFIX ?= /usr/local
.PHONY: install package

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The package holds only the programs and their pages, so the tests are not built for it.
package:
	cmake --preset release -DZASK_TESTS=OFF >/dev/null
	cmake --build --preset release
	cd build/release && cpack
