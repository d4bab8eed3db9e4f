#!/usr/bin/env bash
# Times Add To's rewrite of data files of 1,000,000 and 10,000,000 values against cp and
# awk doing the same copy, and reports peak memory, which must not grow with the file.
# Then View File on 10,000,000 values: the time to its first page, to its total, to a find
# through the whole file, to the figures, the chart and the histogram, each as a ratio to
# reading every value and nothing else, measured in the same runs.
# Usage: bench/run.sh path/to/korvanel_bench
set -euo pipefail

bench=$(realpath "${1:?usage: bench/run.sh path/to/korvanel_bench}")
gnu_time=/usr/bin/time
if [ ! -x "$gnu_time" ]; then
  echo "GNU time is missing: scripts/install-deps.sh --bench installs it" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=3

# Runs a command $runs times under GNU time; prints the best wall-clock seconds (timed
# here, to the microsecond) and the largest peak resident size in KiB.
measure() {
  local best="" peak=0 start end kib
  for ((run = 1; run <= runs; run++)); do
    start=$EPOCHREALTIME
    "$gnu_time" -f %M -o "$work/peak" "$@"
    end=$EPOCHREALTIME
    kib=$(tail -n 1 "$work/peak")
    ((kib > peak)) && peak=$kib
    best=$(awk -v s="$start" -v e="$end" -v b="$best" \
      'BEGIN { t = e - s; if (b != "" && b < t) t = b; printf "%.3f", t }')
  done
  echo "$best $peak"
}

echo "Add To's rewrite (three new values, fsync included) against cp and awk; best of $runs"
printf '%10s %8s %9s %8s %8s %9s %9s %11s %9s\n' \
  values MiB "rewrite s" "cp s" "awk s" "x cp" "awk/ours" "peak KiB" "awk KiB"
peaks=()
for count in 1000000 10000000; do
  data="$work/SALES.DAT"
  "$bench" generate "$data" "$count"
  size=$(stat -c %s "$data")
  read -r cp_s cp_kib < <(measure cp "$data" "$work/COPY.DAT")
  read -r awk_s awk_kib < <(measure sh -c 'awk '\''{printf "%.17g\r\n", $1}'\'' "$1" > "$2"' \
    awk "$data" "$work/AWK.DAT")
  read -r ours_s ours_kib < <(measure "$bench" add "$work" SALES.DAT)
  lines=$(wc -l < "$data")
  if [ "$lines" -ne $((count + 3 * runs)) ]; then
    echo "the rewrite left $lines values, not $((count + 3 * runs))" >&2
    exit 1
  fi
  peaks+=("$ours_kib")
  awk -v c="$count" -v size="$size" -v ours="$ours_s" -v cp="$cp_s" -v aw="$awk_s" \
    -v ok="$ours_kib" -v ak="$awk_kib" 'BEGIN {
      printf "%10d %8.1f %9.3f %8.3f %8.3f %9.1f %9.1f %11d %9d\n",
        c, size / 1048576, ours, cp, aw, ours / cp, aw / ours, ok, ak
    }'
  rm -f "$work"/*.DAT
done
echo "peak memory of the rewrite: ${peaks[0]} KiB at 1,000,000 values, ${peaks[1]} KiB at 10,000,000"

echo
echo "View File on 10,000,000 values of 1 field and of 5 (process start included), best of $runs,"
echo "interleaved; the floor is every value read and nothing else done (what the count alone"
echo "once cost); each must stay within 2x of it, the first page under 10 ms"
data="$work/SALES.DAT"
"$bench" generate "$data" 10000000
commands=(count view view-count view-find view-figures view-chart view-histogram)
for fields in 1 5; do
  for command in "${commands[@]:1}"; do
    if ! "$bench" "$command" "$work" SALES.DAT "$fields"; then
      echo "View File ($command) did not show what it must" >&2
      exit 1
    fi
  done
  declare -A best=() peak=()
  for ((run = 1; run <= runs; run++)); do
    for command in "${commands[@]}"; do
      args=("$work" SALES.DAT)
      [ "$command" != count ] && args+=("$fields")
      start=$EPOCHREALTIME
      "$gnu_time" -f %M -o "$work/peak" "$bench" "$command" "${args[@]}"
      end=$EPOCHREALTIME
      kib=$(tail -n 1 "$work/peak")
      [ -z "${peak[$command]:-}" ] || ((kib > peak[$command])) && peak[$command]=$kib
      best[$command]=$(awk -v s="$start" -v e="$end" -v b="${best[$command]:-}" \
        'BEGIN { t = e - s; if (b != "" && b < t) t = b; printf "%.3f", t }')
    done
  done
  echo "$fields field(s) a record:"
  printf '  %-16s %9s %9s %11s\n' "" seconds "x floor" "peak KiB"
  for command in "${commands[@]}"; do
    awk -v c="$command" -v t="${best[$command]}" -v f="${best[count]}" -v k="${peak[$command]}" \
      'BEGIN { printf "  %-16s %9.3f %9.2f %11d\n", c, t, t / f, k }'
  done
  unset best peak
done
rm -f "$work"/*.DAT
