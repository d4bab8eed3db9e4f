# Thin wrapper over CMake so a fresh machine needs two commands: make run, make test.
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc)
# CMake's own makes need not say which directory they enter.
MAKEFLAGS += --no-print-directory

.PHONY: all run test bench fuzz proof format install uninstall deb clean

# The programs alone, optimised: what make run starts, make bench measures, make install
# and make deb ship. The tests build apart, in build-test. The prefix is the one the
# manual pages name in a build; an install names its own.
all:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$(PREFIX)" \
	  -DBUILD_TESTING=OFF >/dev/null
	cmake --build build -j $(JOBS)

run:
	@scripts/install-deps.sh
	@$(MAKE) all
	build/bin/korvanel

# The build says only what goes wrong (VERBOSE=1: every step); the summary names each
# skipped test with its reason.
test:
	@scripts/install-deps.sh --test
	@cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVANEL_SANITIZE=ON \
	  -DCMAKE_RULE_MESSAGES=$(if $(VERBOSE),ON,OFF) -DCMAKE_TARGET_MESSAGES=$(if $(VERBOSE),ON,OFF) \
	  >/dev/null
	@echo "Building the programs and the tests in build-test/ ..."
	@cmake --build build-test -j $(JOBS)
	@cd build-test && status=0 && { ctest --output-on-failure -j $(JOBS) || status=$$?; } && \
	  cmake -DLOG=Testing/Temporary/LastTest.log -P ../tests/skipped.cmake && exit $$status

bench:
	@scripts/install-deps.sh --bench
	@$(MAKE) all
	cmake --build build -j $(JOBS) --target korvanel_bench
	bench/run.sh build/bin/korvanel_bench

# Lays out every C++ file as .clang-format says, with clang-format 14; make test checks it.
format:
	@cmake -DSOURCE=. -P cmake/format.cmake

# libFuzzer targets (clang, build-fuzz/), FUZZ_SECONDS each; what they find is merged into
# the kept corpus fuzz/corpus/, which make test replays.
FUZZ_SECONDS ?= 60
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh --keep

# The long trials, with their figures: PROOF_KILLS SIGKILLed rewrites of a file of
# 1,000,000 values, then each fuzz target for PROOF_FUZZ_SECONDS. Not part of make test.
PROOF_KILLS ?= 200
PROOF_FUZZ_SECONDS ?= 120
proof:
	PROOF_KILLS=$(PROOF_KILLS) PROOF_FUZZ_SECONDS=$(PROOF_FUZZ_SECONDS) scripts/proof.sh

# Installs what make built, and builds nothing: a `sudo make install` after `make` leaves
# no file of root's in build/. PREFIX/lib/korvanel/ holds the programs, PREFIX/bin/korvanel
# links to the menu; not stripped (make deb strips). The record of what went where is
# kept in PREFIX/share/doc/korvanel/install_manifest.txt, where make uninstall finds it,
# also after make clean.
install:
	DESTDIR="$(DESTDIR)" cmake -DBUILD=build -DPREFIX="$(PREFIX)" -P packaging/install.cmake

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DPREFIX="$(PREFIX)" -P packaging/uninstall.cmake

# The package, the same bytes from the same commit, then checked by lintian (failing on
# anything but what concerns only an upload to Debian's archive).
deb:
	@scripts/install-deps.sh --deb
	@$(MAKE) all
	cd build && cpack --config CPackConfig.cmake
	lintian --pedantic --fail-on error,warning,pedantic \
	  --suppress-tags-from-file packaging/lintian-archive-only build/package/*.deb
	@ls build/package/*.deb

clean:
	rm -rf build build-test build-fuzz
