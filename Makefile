# A thin layer over the CMake presets of CMakePresets.json. The build folders:
#   build/       the programs as users get them, in build/bin (make, install, demo, package, bench)
#   build/dev    Debug with the tests, warnings as errors (make test, make screens)
#   build/asan   the same under AddressSanitizer and UBSan (make test-asan)
#   build/fuzz   the libFuzzer targets, built with clang (make fuzz)
#   build/windows  the programs for Windows (MinGW-w64), their tests and the Wine prefix they
#                run in (make windows, make windows-package, make test-windows)
#   build/arm64, build/armhf  the programs for ARM Linux and their unit tests, which run under
#                qemu-user (make package-arm64, make test-arm64, and the same for armhf)
#   build/static  the programs linked statically (make static)
.PHONY: all build install demo package test test-asan screens bench bench-quick fuzz format format-check windows \
        windows-package test-windows package-arm64 package-armhf test-arm64 test-armhf static clean

# As many compilers and tests at once as there are processors.
JOBS ?= $(shell nproc 2>/dev/null || echo 1)
export CMAKE_BUILD_PARALLEL_LEVEL ?= $(JOBS)
export CTEST_PARALLEL_LEVEL ?= $(JOBS)

PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

# cmake --build runs make below this one: no "Entering directory" lines from it.
MAKEFLAGS += --no-print-directory

all: build

build:
	cmake --preset release >/dev/null
	cmake --build --preset release

# make install [PREFIX=/usr/local] [DESTDIR=/scratch/root]: the programs, their manual
# pages (which name the examples under PREFIX), the README, the examples and LICENSE.
install:
	cmake --preset release -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null
	cmake --build --preset release
	DESTDIR="$(DESTDIR)" cmake --install build --strip

demo: build
	@bash examples/demo.sh

# The Debian package of the same files under /usr, in build/; then a check of what it holds
# and that its programs run from a scratch root.
package:
	cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	cmake --build --preset release
	rm -f build/zask_*.deb
	cpack --config build/CPackConfig.cmake -B build
	bash tests/install/package_test.sh build/zask_*.deb

# The Debian package for ARM, cross-built (cmake/aarch64-linux-gnu.cmake,
# cmake/arm-linux-gnueabihf.cmake) in build/arm64 or build/armhf; then the same check as
# above, with the programs run under qemu-user. Only what the package holds is built here.
package-arm64 package-armhf: package-%:
	cmake --preset $* >/dev/null
	cmake --build --preset $* --target zasktag zaskline zaskcfg manual_pages debian_changelog
	rm -f build/$*/zask_*.deb
	cpack --config build/$*/CPackConfig.cmake -B build/$*
	bash tests/install/package_test.sh --arch $* build/$*/zask_*.deb

# The unit tests of the same build, under qemu-user.
test-arm64 test-armhf: test-%:
	cmake --preset $* >/dev/null
	cmake --build --preset $*
	ctest --preset $*

# The three programs linked statically, in build/static/bin (a static PIE where the
# platform has one); then a check that they run in an empty root.
static:
	cmake --preset static >/dev/null
	cmake --build --preset static
	bash tests/install/static_test.sh build/static/bin

test:
	cmake --workflow --preset dev

test-asan:
	cmake --workflow --preset asan

# Redraws docs/screens/*.svg, the README's pictures, from the programs' own screens.
screens:
	cmake --preset dev >/dev/null
	cmake --build --preset dev --target screens
	build/dev/bin/screens

# Timings and peak memory on generated files, of the programs as users get them; make
# bench-quick (or BENCH_ARGS=--quick) for a short run on the small files alone.
bench:
	cmake --preset release >/dev/null
	cmake --build --preset release --target zask_bench
	build/bin/zask_bench $(BENCH_ARGS)

bench-quick:
	$(MAKE) bench BENCH_ARGS=--quick

# The libFuzzer targets of fuzz/, each run FUZZ_SECONDS (60) seconds, JOBS of them side by
# side; FUZZ_TARGETS="keys number" runs some of them.
fuzz:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	FUZZ_JOBS=$(JOBS) bash fuzz/run.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The programs' code (console/, picker/ and the three program folders) in the style of
# .clang-format; format-check changes nothing and fails when a file is not in that style.
CLANG_FORMAT ?= clang-format-14
FORMATTED = $(shell git ls-files 'config/*.cpp' 'config/*.h' 'console/*.cpp' 'console/*.h' 'origin/*.cpp' \
	'origin/*.h' 'picker/*.cpp' 'picker/*.h' 'tagline/*.cpp' 'tagline/*.h')

format:
	$(CLANG_FORMAT) -i $(FORMATTED)

format-check:
	$(CLANG_FORMAT) --dry-run --Werror $(FORMATTED)

# The programs for Windows, cross-built with MinGW-w64 and linked statically, in
# build/windows/bin; the zip of them with the README, the licence and the examples.
windows:
	cmake --preset windows >/dev/null
	cmake --build --preset windows

windows-package: windows
	cmake --build --preset windows --target windows_package

# Their tests under Wine (the prefix in build/windows/wine is made once, by the first test
# that needs it), then the programs under Wine in tmux, driven from the dev build; one Wine
# server is kept for the prefix through both runs and ended after them, also on a failure.
test-windows: windows
	cmake --preset dev >/dev/null
	cmake --build --preset windows-e2e
	tests/windows/wine-run build/windows/wine --with-server \
		sh -c 'ctest --preset windows && ctest --preset windows-e2e'

clean:
	rm -rf build
