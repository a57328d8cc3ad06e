# Thin wrapper around CMake. `make run` builds and starts the game; `make test` builds and
# runs every test. Both install missing Debian packages first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: deps configure build run test bench asan-test fuzz clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

run: build
	./build/bin/karvossa $(ARGS)

test: build
	@ctest --preset default -j $(JOBS)

bench: build
	@for b in build/bin/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b" || exit 1; }; done

asan-test: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

fuzz: deps
	@JOBS=$(JOBS) bash scripts/fuzz.sh

clean:
	rm -rf build build-debug build-asan build-fuzz
