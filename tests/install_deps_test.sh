#!/usr/bin/env bash
# scripts/install-deps.sh where there is no dpkg-query: it looks for the tools and
# libraries themselves, says nothing when they are all there, and otherwise names what
# is missing with the command for the package manager it finds. Run on a machine that
# has what make test needs, with a PATH from which some programs are left out.
# Usage: install_deps_test.sh <source directory>
set -uo pipefail
script="$1/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A PATH of links to every program on this one (the first of a name, as the PATH finds
# it), but those named, and stand-ins for the package managers named after "--".
everything="$work/everything"
mkdir "$everything"
IFS=: read -ra entries <<<"$PATH"
for entry in "${entries[@]}"; do
  [ -d "$entry" ] && ln -s "$entry"/* "$everything"/ 2>/dev/null
done
# No package manager of this machine, and nothing that could install anything.
rm -f "$everything"/{dnf,zypper,pacman,apk,apt-get,apt,dpkg}
path_without() {
  local dir="$work/path$RANDOM"
  cp -a "$everything" "$dir"
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do rm -f "$dir/$1"; shift; done
  [ $# -gt 0 ] && shift
  for name in "$@"; do printf '#!/bin/sh\nexit 0\n' >"$dir/$name"; chmod +x "$dir/$name"; done
  echo "$dir"
}

# check <what> <expected status> <text the output must hold, or "" for none at all>
#       <install-deps.sh argument> <environment>...
check() {
  local what="$1" status="$2" expected="$3" argument="$4"; shift 4
  local out
  out=$(env "$@" bash "$script" $argument 2>&1)
  local got=$?
  if [ $got -ne "$status" ] || { [ -z "$expected" ] && [ -n "$out" ]; } ||
     { [ -n "$expected" ] && [[ "$out" != *"$expected"* ]]; }; then
    echo "FAIL: $what: exit $got (expected $status), output:"
    echo "$out"
    echo "(expected: ${expected:-nothing})"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

check "everything there, no dpkg-query" 0 "" --test PATH="$(path_without dpkg-query)"
check "a tool missing, dnf there" 1 $'Missing:\n  mandoc\nInstall them with: sudo dnf install mandoc' \
  --test PATH="$(path_without dpkg-query mandoc -- dnf)"
empty="$work/no-modules"; mkdir "$empty"
check "a library missing, pacman there" 1 "ncursesw (pkg-config module)" "" \
  PATH="$(path_without dpkg-query -- pacman)" PKG_CONFIG_PATH="$empty" PKG_CONFIG_LIBDIR="$empty"
check "the command names its package" 1 "Install them with: sudo pacman -S --needed ncurses" "" \
  PATH="$(path_without dpkg-query -- pacman)" PKG_CONFIG_PATH="$empty" PKG_CONFIG_LIBDIR="$empty"
check "no package for that manager" 1 "lintian (no zypper package known: install it by hand)" \
  --deb PATH="$(path_without dpkg-query lintian -- zypper)"
check "no package manager at all" 1 "install them by hand" --test \
  PATH="$(path_without dpkg-query groff)"
[ $failures -eq 0 ]
