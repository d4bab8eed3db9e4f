#!/usr/bin/env bash
# Makes sure that what a make target needs is there.
# Usage: install-deps.sh [--test | --bench | --deb | --fuzz]   (none: what building the programs needs)
#
# On Debian and its kin (dpkg-query), the missing Debian packages are installed with
# apt-get when run as root; otherwise it prints the one command to run. Elsewhere the
# tools and libraries themselves are looked for; what is missing is named, with the
# command for the package manager found, and nothing is installed.
set -euo pipefail

# What is needed, one line each: how to look for it (a program on the PATH, "pc:" a
# pkg-config module, "fuzzer:" a compiler that links libFuzzer), the Debian packages that
# bring it, then its packages for dnf, zypper, pacman and apk ("-" where there is none).
base=(
  "cmake        cmake                    cmake              cmake         cmake     cmake"
  "make         make                     make               make          make      make"
  "c++          g++                      gcc-c++            gcc-c++       gcc       g++"
  "pkg-config   pkg-config               pkgconf-pkg-config pkg-config    pkgconf   pkgconf"
  "gzip         gzip                     gzip               gzip          gzip      gzip"
  "pc:ncursesw  libncurses-dev           ncurses-devel      ncurses-devel ncurses   ncurses-dev"
)
test=(
  "pc:gtest     googletest,libgtest-dev  gtest-devel        gtest         gtest     gtest-dev"
  "pc:gmock     libgmock-dev             gmock-devel        gmock         gtest     gtest-dev"
  "pc:vterm     libvterm-dev             libvterm-devel     libvterm-devel libvterm libvterm-dev"
  "groff        groff-base               groff              groff         groff     groff"
  "mandoc       mandoc                   mandoc             mandoc        mandoc    mandoc"
  "clang-format clang-format             clang-tools-extra  clang-tools   clang     clang-extra-tools"
)
bench=(
  "/usr/bin/time time                    time               time          time      -"
)
# dpkg-shlibdeps names the libraries the package needs; CPack finds the binaries with file.
deb=(
  "dpkg-shlibdeps dpkg-dev               -                  -             -         -"
  "file         file                     file               file          file      file"
  "lintian      lintian                  -                  -             -         -"
)
fuzz=(
  "clang++      clang                    clang              clang         clang     clang"
  "fuzzer:clang++ libclang-rt-dev        compiler-rt        compiler-rt   compiler-rt compiler-rt"
)

needs=("${base[@]}")
case "${1:-}" in
  "") ;;
  --test) needs+=("${test[@]}") ;;
  --bench) needs+=("${bench[@]}") ;;
  --deb) needs+=("${deb[@]}") ;;
  --fuzz) needs+=("${fuzz[@]}") ;;
  *) echo "usage: $0 [--test | --bench | --deb | --fuzz]" >&2; exit 2 ;;
esac

if command -v dpkg-query >/dev/null; then
  missing=()
  for need in "${needs[@]}"; do
    read -r _ packages _ <<<"$need"
    for p in ${packages//,/ }; do
      # "dpkg -s" also succeeds for a package removed but not purged.
      [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] ||
        missing+=("$p")
    done
  done
  [ ${#missing[@]} -eq 0 ] && exit 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  exit 0
fi

# Whether the thing a line of the table looks for is there.
present() {
  case "$1" in
    pc:*) command -v pkg-config >/dev/null && pkg-config --exists "${1#pc:}" ;;
    fuzzer:*)
      printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
        "${1#fuzzer:}" -fsanitize=fuzzer -x c++ - -o /dev/null >/dev/null 2>&1 ;;
    c++) command -v "${CXX:-c++}" >/dev/null ;;
    /*) [ -x "$1" ] ;;
    *) command -v "$1" >/dev/null ;;
  esac
}

# What it is called in the report.
described() {
  case "$1" in
    pc:*) echo "${1#pc:} (pkg-config module)" ;;
    fuzzer:*) echo "libFuzzer for ${1#fuzzer:}" ;;
    c++) echo "a C++20 compiler (${CXX:-c++})" ;;
    *) echo "$1" ;;
  esac
}

managers=(dnf zypper pacman apk)
commands=("sudo dnf install" "sudo zypper install" "sudo pacman -S --needed" "sudo apk add")
manager=-1
for i in "${!managers[@]}"; do
  if command -v "${managers[$i]}" >/dev/null; then manager=$i; break; fi
done

missing=()
packages=()
for need in "${needs[@]}"; do
  read -r what _ dnf zypper pacman apk <<<"$need"
  present "$what" && continue
  description=$(described "$what")
  if [ $manager -ge 0 ]; then
    names=("$dnf" "$zypper" "$pacman" "$apk")
    if [ "${names[$manager]}" = "-" ]; then
      description+=" (no ${managers[$manager]} package known: install it by hand)"
    else
      packages+=("${names[$manager]}")
    fi
  fi
  missing+=("$description")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Missing:" >&2
printf '  %s\n' "${missing[@]}" >&2
if [ ${#packages[@]} -gt 0 ]; then
  # One package may bring two of them (gtest on Arch).
  mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
  echo "Install them with: ${commands[$manager]} ${packages[*]}" >&2
elif [ $manager -lt 0 ]; then
  echo "No package manager known here (dnf, zypper, pacman, apk): install them by hand." >&2
fi
exit 1
