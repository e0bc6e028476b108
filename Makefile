# The two set-up commands: `make run` and `make test`. Each installs what is
# missing (scripts/deps.sh), configures and builds with the default preset.

EXAMPLE := examples/day30s.cmp

.PHONY: run test build deps bench fuzz asan clean

deps:
	@scripts/deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	./build/svplot $(EXAMPLE)

test: build
	ctest --preset default

asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: deps
	bash bench/run.sh

fuzz: deps
	bash fuzz/run.sh

clean:
	rm -rf build build-asan build-bench build-fuzz
