#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for FUZZ_SECONDS
# (default 60), starting from its kept corpus fuzz/corpus/TARGET/.
#   scripts/fuzz.sh --keep   merges what was found into the kept corpus, minimised (make fuzz)
#   scripts/fuzz.sh          leaves the kept corpus as it is (make proof)
# Prints, per target: runs, inputs found, corpus size after a minimising merge, and any
# crash (its input is kept under build-fuzz/artifacts/). Exits non-zero on a crash.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
keep=0
[ "${1:-}" = "--keep" ] && keep=1
targets=(number data_reader screens keys)
declare -A max_len=([number]=1024 [data_reader]=4096 [screens]=2048 [keys]=512)
# Key sequences that only go through the same screens (or the same decoder paths) more
# often count as new inputs by their hit counts: the screens' and the keys' corpora keep
# one input per edge reached.
declare -A merge_counters=([number]=1 [data_reader]=1 [screens]=0 [keys]=0)
build=build-fuzz

scripts/install-deps.sh --fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DKORVANEL_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]/#/fuzz_}" >/dev/null

# The screen target makes a directory for each input and syncs what it writes: in
# memory that costs nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanel-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT

status=0
report=()
for t in "${targets[@]}"; do
  kept=fuzz/corpus/$t
  artifacts=$build/artifacts/$t
  mkdir -p "$kept" "$work/$t/found" "$work/$t/merged" "$artifacts"
  options=(-max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2560
    -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "fuzz/$t.dict" ] && options+=(-dict="fuzz/$t.dict")
  echo "fuzzing $t for ${seconds}s"
  crash=none
  before=$(date +%s)
  if ! "$build/bin/fuzz_$t" "${options[@]}" "$work/$t/found" "$kept" >"$work/$t/log" 2>&1; then
    status=1
    crash=$(ls -t "$artifacts" | head -n 1)
    crash=${crash:+$artifacts/$crash}
    grep -E -A 12 'ERROR|check failed|deadly signal' "$work/$t/log" | head -n 40 >&2 || tail -n 40 "$work/$t/log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log")
  found=$(find "$work/$t/found" -type f | wc -l)
  # The fewest inputs that reach everything the kept and the found inputs reach.
  "$build/bin/fuzz_$t" -merge=1 -use_counters="${merge_counters[$t]}" -max_len="${max_len[$t]}" -timeout=10 \
    "$work/$t/merged" "$kept" "$work/$t/found" >"$work/$t/merge.log" 2>&1
  size=$(find "$work/$t/merged" -type f | wc -l)
  if [ "$keep" = 1 ] && [ "$size" -gt 0 ]; then
    rm -rf "$kept"
    mkdir -p "$kept"
    cp "$work/$t/merged"/* "$kept"/
  fi
  report+=("$(printf '%-12s %12s %8s %8s %8s  %s' "$t" "${runs:-?}" "$found" "$size" \
    "$(($(date +%s) - before))s" "$crash")")
done

printf '%-12s %12s %8s %8s %8s  %s\n' target runs found corpus time crash
printf '%s\n' "${report[@]}"
[ "$keep" = 1 ] && echo "kept corpus: fuzz/corpus/ (replayed by make test)"
exit "$status"
