#!/usr/bin/env bash
# Installs the Debian packages the suite needs, and only those that are missing.
set -euo pipefail
packages=(cmake g++ make pkg-config libncurses-dev googletest libgtest-dev libgmock-dev libvterm-dev)
for option in "$@"; do
  case $option in
    --bench) packages+=(time) ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;  # libFuzzer and the sanitizers for clang
  esac
done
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
