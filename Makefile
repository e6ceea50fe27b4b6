# Wrapper around the CMake build. Each target installs what is missing first.
#   make run    build and run a headless server on a level
#   make run-client  the server, bots and a scripted local client: PNG frames and a call log
#   make run-menu  PNGs of the menus a scripted menu user visits, a stand-in server on the
#               local network (build/test/ui-home)
#               (both with MODERN=1: the modern screens)
#   make test   build with sanitizers and run the tests
#   make test-plain  the Lua and host tests in an optimised build without sanitizers
#   make cross  build the deliverables for 64-bit and 32-bit ARM
#   make cross-test  also run the tests of both ARM builds under qemu
#   make bench  build and run the benchmarks (ratios against a reference run; SAVED=<figures>
#               prints each figure beside an earlier run's)
#   make soak   64 bots for an hour of game time, memory and log checked (not in CI)
#   make fuzz   the fuzz targets with clang and libFuzzer, FUZZ_SECONDS each (not in CI)
#   make extremes  every sweep of extreme values through the modules (not in CI; make test
#               runs a quick one)
SHELL := /bin/bash
space := $(subst ,, )
JOBS ?= $(shell nproc)
NATIVE_DIR := build/native
TEST_DIR := build/test
BENCH_DIR := build/bench
CROSS_TARGETS := aarch64 armhf
debarch_aarch64 := arm64
debarch_armhf := armhf

.PHONY: deps deps-cross build configure-test test test-plain run run-client run-menu cross cross-test \
	configure-bench bench soak fuzz deps-fuzz extremes clean

deps:
	@scripts/install-deps

deps-cross:
	@scripts/install-deps --cross

deps-fuzz:
	@scripts/install-deps --fuzz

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

# the Lua and host tests again in an optimised build without sanitizers, several times faster
# than the test build: a test that races two limits (an instruction budget against a clock)
# fails here on the side a fast machine meets
PLAIN_DIR := build/plain
PLAIN_TESTS := test_match_lua test_host_lua test_host_server test_host_client_text \
	test_host_services
test-plain: deps
	@cmake -S . -B $(PLAIN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
	@cmake --build $(PLAIN_DIR) -j $(JOBS) --target $(PLAIN_TESTS)
	@ctest --test-dir $(PLAIN_DIR) --output-on-failure -j $(JOBS) \
		-R '^($(subst $(space),|,$(strip $(PLAIN_TESTS))))$$'

# eight bots of the bot library, four a team, loaded from the folder the build gathers;
# each command below has a write folder of its own (saved settings, logs, pictures), and the
# console line of the README the host's default one, build/test/halvern-home
RUN_BOTS := $(foreach team,1 2 1 2 1 2 1 2,+bot addbot $(team))
run: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS) --target halvern-host vexabot_folder
	$(TEST_DIR)/host/halvern-host --seconds 60 --writedir $(TEST_DIR)/run-home +set g_log server.log \
		+set sv_official 0 +set vexabot_enable 1 +set vexabot_path $(CURDIR)/$(TEST_DIR)/vexa-bot \
		+map kv_depot $(RUN_BOTS)

# no warmup: the match starts after its 11 s countdown; objective play, whose game type sets
# reinforcement waves every 30 s (a g_redlimbotime/g_bluelimbotime of one's own is replaced,
# and the server says so), so the player who gives up his life at 22 s comes back with the
# wave at about 35 s; six bots of the bot library fight the local player, who plays the
# script (INPUT=<file> for another). The host's seed (--seed, 4660 by default) fixes the
# server's random numbers; the bot library takes its own from its options file in the
# engine's log path (build/test/vexa-bot.cfg, which `make run` reads too); the write folder
# starts empty (no settings saved by the last run) and the presentation challenges count on
# from a fixed number instead of the clock, so the same command gives the same pictures and
# call log, byte for byte
INPUT ?= data/scripts/$(if $(filter 1,$(MODERN)),client-modern,client).input
BOT_SEED ?= 4660
CLIENT_BOTS := $(foreach team,1 2 1 2 1 2,+bot addbot $(team))
# PROFILES=<write folder> (e.g. build/test/ui-home after `make run-menu`) plays the profile
# the menus left in use there: its keys and name
PROFILES ?=
# MODERN=1 writes the modern layer's switch files into the write folder (vkr2_ui/runtime.cfg
# and its backdrop catalogue vkr2_ui/backgrounds/runtime.cfg): the modules draw their modern
# screens (scoreboard, deployment panel, loading panel, menus over backdrops, theme), and the
# player's default script is data/scripts/client-modern.input, whose clicks meet the modern
# deployment panel's buttons; without it the files are removed
MODERN ?=
modern_switch = if [ "$(MODERN)" = 1 ]; then mkdir -p $(1)/vkr2_ui/backgrounds && \
	printf 'VKR2_MODERN_UI 1\n' > $(1)/vkr2_ui/runtime.cfg && \
	printf 'VKR2_BACKGROUNDS 1\n' > $(1)/vkr2_ui/backgrounds/runtime.cfg; \
	else rm -f $(1)/vkr2_ui/runtime.cfg $(1)/vkr2_ui/backgrounds/runtime.cfg; fi
# MAP=<bundled map> (kv_depot, obj_yard or obj_works) is the level of `make run-client` and
# the stand-in server's level in `make run-menu`; unset, the depot and the yard
MAP ?=
run-client: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS) --target halvern-host vexabot_folder
	@printf '[Random]\nSeed = %s\n' $(BOT_SEED) > $(TEST_DIR)/vexa-bot.cfg
	@rm -rf $(TEST_DIR)/client-home
	@if [ -n "$(PROFILES)" ]; then mkdir -p $(TEST_DIR)/client-home && \
		cp -r "$(PROFILES)/profiles" $(TEST_DIR)/client-home/; fi
	@$(call modern_switch,$(TEST_DIR)/client-home)
	$(TEST_DIR)/host/halvern-host --seconds 40 --writedir $(TEST_DIR)/client-home --client \
		--input $(INPUT) \
		+set sv_official 0 +set g_warmup 0 +set g_gametype 2 +set vexabot_enable 1 \
		+set vkr_poseChallengeCounter $(BOT_SEED) \
		+set vexabot_path $(CURDIR)/$(TEST_DIR)/vexa-bot +map $(or $(MAP),kv_depot) $(CLIENT_BOTS)

# the main menu and each of its sub-menus, visited by the menu input script; the settings and
# keys the menus change are written at the end of the run to the settings file of the profile
# in use (build/test/ui-home/profiles/<profile>/ndconfig.cfg) and read at the next start;
# MODERN=1 as for run-client
MENU_INPUT ?= data/ui/menus.input
run-menu: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS) --target ui-host
	@$(call modern_switch,$(TEST_DIR)/ui-home)
	$(TEST_DIR)/host/ui-host --input $(MENU_INPUT) --lan-server $(or $(MAP),obj_yard)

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

configure-bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DKVR_BUILD_BENCH=ON -DKVR_BUILD_TESTS=OFF >/dev/null

# the figures of the run land in $(BENCH_DIR)/figures.txt; SAVED=<a copy of an earlier one>
# prints each figure beside the saved one
SAVED ?=
bench: configure-bench
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@rm -f $(BENCH_DIR)/figures.txt
	@for b in $(BENCH_DIR)/bench/bench_*; do \
		echo "== $$b"; \
		export BENCH_FIGURES=$(CURDIR)/$(BENCH_DIR)/figures.txt; \
		if $$b --help 2>&1 | grep -q benchmark_filter; then bench/ratios $$b; else $$b; fi; \
	done
	@bench/compare-figures $(BENCH_DIR)/figures.txt $(SAVED)

# the optimised build as fast as it runs; SOAK_ARGS="--seconds 300" for a shorter soak
SOAK_ARGS ?=
soak: configure-bench
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target soak_bots
	$(BENCH_DIR)/bench/soak_bots $(SOAK_ARGS)

# every fuzz target for FUZZ_SECONDS, as many at once as FUZZ_JOBS (the cores); FUZZ_TARGETS
# picks some, FUZZ_MAP=obj_works the map the server's targets (clients' commands, user info,
# votes) play on; findings are kept under tests/fuzz/crashes/ and printed with their stack
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
fuzz: deps-fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_TARGETS="$(FUZZ_TARGETS)" \
		FUZZ_MAP="$(FUZZ_MAP)" scripts/fuzz

# every number the modules read (cvars, map keys and script, what the server sends the
# client) set in turn to the ends of the int range and to huge and non-finite floats, in the
# sanitizer build; each case that stops a run is listed, the whole output in
# build/test/extremes-home/extremes.log
extremes: configure-test
	@cmake --build $(TEST_DIR) -j $(JOBS) --target halvern-host ui-host vexabot_folder
	@scripts/extremes --build $(TEST_DIR)

clean:
	rm -rf build
