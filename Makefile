# The set-up commands. Each installs what it needs and is missing
# (scripts/deps.sh GROUP), configures its CMake preset and builds; a build
# folder copied from another tree is removed first (scripts/fresh-build-dir.sh).
#
#   make run     build-run/ without the tests, then opens the example (with no
#                display, names the batch form instead)
#   make test    build/ with the tests, then runs them through CTest
#   make asan    build-asan/ with the sanitizers, then the tests
#   make bench   build-bench/ and the benchmarks
#   make fuzz    build-fuzz/ and every fuzz target for a bounded time
#   make deb     build-run/svplot_X.Y.Z_amd64.deb

EXAMPLE := examples/day30s.cmp

.PHONY: run test build build-run deps bench fuzz asan deb clean

build-run:
	@scripts/deps.sh run
	@scripts/fresh-build-dir.sh build-run
	cmake --preset run
	cmake --build --preset run

build:
	@scripts/deps.sh test
	@scripts/fresh-build-dir.sh build
	cmake --preset default
	cmake --build --preset default

# Without a display the window cannot open: one line names the batch form
# in place of the window's error.
run: build-run
	@if scripts/display-check.sh ./build-run/svplot $(EXAMPLE); then \
	  echo ./build-run/svplot $(EXAMPLE); ./build-run/svplot $(EXAMPLE); fi

test: build
	ctest --preset default

asan:
	@scripts/deps.sh test
	@scripts/fresh-build-dir.sh build-asan
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench:
	@scripts/deps.sh bench
	@scripts/fresh-build-dir.sh build-bench
	bash bench/run.sh

fuzz:
	@scripts/deps.sh fuzz
	@scripts/fresh-build-dir.sh build-fuzz
	bash fuzz/run.sh

deb: build-run
	cd build-run && cpack -G DEB

# Everything that scripts/deps.sh can install, for CI.
deps:
	@scripts/deps.sh

clean:
	rm -rf build build-run build-asan build-tsan build-bench build-fuzz
