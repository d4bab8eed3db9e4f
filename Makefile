# Thin wrapper over CMake so a fresh machine needs two commands: make run, make test.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: all deps run test bench fuzz proof install clean

all:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

deps:
	@scripts/install-deps.sh

run: deps all
	build/bin/korvanel

test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVANEL_SANITIZE=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	@scripts/install-deps.sh --bench
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j $(JOBS) --target korvanel_bench
	bench/run.sh build/bin/korvanel_bench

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

# The programs go together into one directory: each starts the others from its own.
PROGRAMS = korvanel brindak quolmer vorselt

install: all
	install -d $(DESTDIR)$(PREFIX)/bin
	for p in $(PROGRAMS); do \
	  if [ -f build/bin/$$p ]; then install -m 755 -s build/bin/$$p $(DESTDIR)$(PREFIX)/bin/ || exit 1; fi; \
	done

clean:
	rm -rf build build-test build-fuzz
