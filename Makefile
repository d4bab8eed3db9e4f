# Thin wrapper over CMake so a fresh machine needs two commands: make run, make test.
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc)

.PHONY: all run test bench install uninstall deb clean

# The programs alone, optimised: what make run starts, make bench measures, make install
# and make deb ship. The tests build apart, in build-test.
all:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	cmake --build build -j $(JOBS)

run:
	@scripts/install-deps.sh
	@$(MAKE) --no-print-directory all
	build/bin/korvanel

test:
	@scripts/install-deps.sh --test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVANEL_SANITIZE=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	@scripts/install-deps.sh --bench
	@$(MAKE) --no-print-directory all
	cmake --build build -j $(JOBS) --target korvanel_bench
	bench/run.sh build/bin/korvanel_bench

# PREFIX/lib/korvanel/ holds the programs, PREFIX/bin/korvanel links to the menu.
# Not stripped: make deb strips. build/installed-files.txt records what went where, for
# make uninstall.
install: all
	DESTDIR="$(DESTDIR)" cmake -DBUILD=build -DPREFIX="$(PREFIX)" -P packaging/install.cmake

uninstall:
	cmake -DBUILD=build -P packaging/uninstall.cmake

deb:
	@scripts/install-deps.sh --deb
	@$(MAKE) --no-print-directory all
	cd build && cpack --config CPackConfig.cmake
	@ls build/package/*.deb

clean:
	rm -rf build build-test
