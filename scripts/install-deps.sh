#!/usr/bin/env bash
# Installs the Debian packages a make target needs, and only those that are missing.
# Usage: install-deps.sh [--test | --bench | --deb | --fuzz]   (none: what building the programs needs)
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev)
case "${1:-}" in
  "") ;;
  --test) packages+=(googletest libgtest-dev libgmock-dev libvterm-dev groff-base mandoc) ;;
  --bench) packages+=(time) ;;
  # dpkg-shlibdeps names the libraries the package needs; CPack finds the binaries with file.
  --deb) packages+=(dpkg-dev file) ;;
  --fuzz) packages+=(clang libclang-rt-dev) ;;  # libFuzzer and the sanitizers for clang
  *) echo "usage: $0 [--test | --bench | --deb | --fuzz]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  # "dpkg -s" also succeeds for a package removed but not purged.
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
