# Wrapper around the CMake build. Each target installs what is missing first.
#   make run    build and run a headless server on a level
#   make run-client  the server and a local client together: PNG frames and a call log
#   make run-menu  build and write PNGs of the main menu (build/test/ui-home)
#   make test   build with sanitizers and run the tests
#   make cross  build the deliverables for 64-bit and 32-bit ARM
#   make cross-test  also run the tests of both ARM builds under qemu
#   make bench  build and run the benchmarks (ratios against a reference run)
SHELL := /bin/bash
JOBS ?= $(shell nproc)
NATIVE_DIR := build/native
TEST_DIR := build/test
BENCH_DIR := build/bench
CROSS_TARGETS := aarch64 armhf
debarch_aarch64 := arm64
debarch_armhf := armhf

.PHONY: deps deps-cross build configure-test test run run-client run-menu cross cross-test bench clean

deps:
	@scripts/install-deps

deps-cross:
	@scripts/install-deps --cross

# the deliverables and the stand-in host, optimised; the tests live in the sanitizer build
build: deps
	@cmake -S . -B $(NATIVE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKVR_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(NATIVE_DIR) -j $(JOBS)

# one native build serves the tests and `make run`: sanitizers on, light debug info
configure-test: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DKVR_SANITIZE=ON >/dev/null

test: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

run: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS) --target halvern-host
	$(TEST_DIR)/host/halvern-host --seconds 60 +set g_log server.log +set sv_official 0 \
		+set bot_enable 1 +set dedicated 0 +map kv_depot \
		+spawnbot /name Anders /team axis +spawnbot /name Birgit /team axis \
		+spawnbot /name Casimir /team allies +spawnbot /name Dagny /team allies

run-client: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS) --target halvern-host
	$(TEST_DIR)/host/halvern-host --seconds 20 --clients 2 --client +set sv_official 0 \
		+set gamestate 0 +map kv_depot

run-menu: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS) --target ui-host
	$(TEST_DIR)/host/ui-host

cross: deps-cross
	@for t in $(CROSS_TARGETS); do \
		arch=$$( [ $$t = aarch64 ] && echo arm64 || echo armhf ); \
		scripts/fetch-physfs-sysroot $$arch build/$$t/sysroot-physfs && \
		cmake -S . -B build/$$t -G Ninja -DCMAKE_BUILD_TYPE=Release \
			-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2 \
			-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-$$t.cmake \
			-DKVR_PHYSFS_SYSROOT=$(CURDIR)/build/$$t/sysroot-physfs >/dev/null && \
		cmake --build build/$$t -j $(JOBS) || exit 1; \
		ls build/$$t/out; \
	done

cross-test: cross
	@for t in $(CROSS_TARGETS); do \
		echo "== tests under qemu: $$t"; \
		ctest --test-dir build/$$t --output-on-failure -j $(JOBS) || exit 1; \
	done

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DKVR_BUILD_BENCH=ON -DKVR_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do \
		echo "== $$b"; \
		if $$b --help 2>&1 | grep -q benchmark_filter; then bench/ratios $$b; else $$b; fi; \
	done

clean:
	rm -rf build
