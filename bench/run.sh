#!/usr/bin/env bash
# The suite's file work against its floors, measured from outside in one run on the same
# files, each pair interleaved (the machine may be shared): Add To's rewrite and the
# back-up against cp plus fsync of the data file, merge against cat plus fsync of the two
# files, List against pr; on 1,000,000 and 10,000,000 values, in the written form with
# few decimals and with 17 significant digits as another program writes them (%.18e);
# with peak memory, which must not grow with the file. Then View File on 10,000,000
# values (a quarter of them of full length) against reading every value.
# Usage: bench/run.sh path/to/korvanel_bench
# BENCH_RUNS: runs of each (default 5); BENCH_COUNTS: the numbers of values (default
# "1000000 10000000"); BENCH_VIEW=0 leaves View File out.
set -euo pipefail

bench=$(realpath "${1:?usage: bench/run.sh path/to/korvanel_bench}")
gnu_time=/usr/bin/time
if [ ! -x "$gnu_time" ]; then
  echo "GNU time is missing: scripts/install-deps.sh --bench installs it" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=${BENCH_RUNS:-5}

# Runs a shell command (its arguments $1, $2, ...) under GNU time, ours and the floors
# alike, process starts included; its output is kept in $work/out. Sets $secs (wall clock,
# to the microsecond) and $kib (peak resident size).
timed() {
  local start end script=$1
  shift
  start=$EPOCHREALTIME
  "$gnu_time" -f %M -o "$work/peak" sh -c "$script" sh "$@" >"$work/out"
  end=$EPOCHREALTIME
  secs=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')
  kib=$(tail -n 1 "$work/peak")
}

# Notes the last timed run of task $1 against the floor $2 (seconds): its time, the ratio
# and, with a third argument, the peak memory under that name.
record() {
  secs_of[$1]+=" $secs"
  ratios[$1]+=" $(awk -v a="$secs" -v b="$2" 'BEGIN { print a / b }')"
  if [ -n "${3:-}" ]; then
    peak[$count.$3]=$((kib > ${peak[$count.$3]:-0} ? kib : ${peak[$count.$3]:-0}))
  fi
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "Each figure the median of $runs interleaved runs: seconds, and the work's time as a"
echo "multiple of its floor's in the same run (the median of those ratios)."
declare -A peak=()
read -r -a counts <<<"${BENCH_COUNTS:-1000000 10000000}"
for count in "${counts[@]}"; do
  for kind in few full; do
    cd "$work"
    "$bench" generate PRISTINE.DAT "$count" "$kind"
    "$bench" generate ONE.DAT $((count / 2)) "$kind"
    cp ONE.DAT TWO.DAT
    sync
    declare -A secs_of=() ratios=()
    for ((run = 1; run <= runs; run++)); do
      # Each output goes once measured, so that every task meets the page cache alike.
      fresh_data() {
        cp PRISTINE.DAT DATA.DAT
        sync
      }
      fresh_data
      timed 'cp DATA.DAT COPY.DAT && sync COPY.DAT'
      copy_floor=$secs
      rm COPY.DAT
      # Its own clock tells Add To's check before the typing from the rewrite after it.
      timed '"$1" add-timed "$2" DATA.DAT' "$bench" "$work"
      read -r check _ <"$work/out"
      secs=$(awk -v t="$secs" -v c="$check" 'BEGIN { printf "%.6f", t - c }')
      record rewrite "$copy_floor" add
      secs=$check
      record check "$copy_floor"
      if [ "$(wc -l <DATA.DAT)" -ne $((count + 3)) ]; then
        echo "the rewrite left $(wc -l <DATA.DAT) lines, not $((count + 3))" >&2
        exit 1
      fi
      fresh_data
      timed '"$1" backup "$2" DATA.DAT' "$bench" "$work"
      record backup "$copy_floor" backup
      rm DATA.BAK
      timed 'cat ONE.DAT TWO.DAT > CAT.DAT && sync CAT.DAT'
      cat_floor=$secs
      rm CAT.DAT
      timed '"$1" merge "$2" ONE.DAT TWO.DAT NEW.DAT' "$bench" "$work"
      record merge "$cat_floor" merge
      rm NEW.DAT
      timed 'pr -l 60 DATA.DAT > PR.TXT && sync PR.TXT'
      pr_floor=$secs
      rm PR.TXT
      timed '"$1" list "$2" DATA.DAT 1' "$bench" "$work"
      record list "$pr_floor" list
      rm DATA.LST
      secs_of[cp]+=" $copy_floor"; secs_of[cat]+=" $cat_floor"; secs_of[pr]+=" $pr_floor"
    done
    echo
    echo "$count values, $kind: $(awk -v s="$(stat -c %s PRISTINE.DAT)" 'BEGIN { printf "%.1f", s / 1048576 }') MiB"
    printf '  %-30s %9s %9s\n' "" seconds "x floor"
    for row in "cp + fsync (floor)|cp|" "Add To rewrite|rewrite|rewrite" "Add To check, apart|check|check" \
      "back-up|backup|backup" "cat + fsync (floor)|cat|" "merge, two halves|merge|merge" \
      "pr -l 60 + fsync (floor)|pr|" "List, 1 field|list|list"; do
      IFS='|' read -r label key ratio <<<"$row"
      # shellcheck disable=SC2086
      seconds=$(median ${secs_of[$key]})
      if [ -n "$ratio" ]; then
        # shellcheck disable=SC2086
        printf '  %-30s %9.3f %9.2f\n' "$label" "$seconds" "$(median ${ratios[$ratio]})"
      else
        printf '  %-30s %9.3f\n' "$label" "$seconds"
      fi
    done
    unset secs_of ratios
    rm -f "$work"/*.DAT "$work"/*.BAK "$work"/*.TXT "$work"/*.LST
  done
  echo "peak memory at $count values, KiB: Add To ${peak[$count.add]}, back-up ${peak[$count.backup]}," \
    "merge ${peak[$count.merge]}, List ${peak[$count.list]}"
done

[ "${BENCH_VIEW:-1}" = 0 ] && exit 0
echo
echo "View File on 10,000,000 values of 1 field and of 5, a quarter of them of full length"
echo "(process start included), best of $runs, interleaved; the floor is every value read and"
echo "nothing else done (what the count alone once cost); the find, the figures and the chart"
echo "must stay within 2x of it (the histogram walks the file a second time, for its bins"
echo "once the figures give the range), the first page under 10 ms"
data="$work/SALES.DAT"
"$bench" generate "$data" 10000000 mixed
commands=(count view view-count view-find view-figures view-chart view-histogram)
for fields in 1 5; do
  for command in "${commands[@]:1}"; do
    if ! "$bench" "$command" "$work" SALES.DAT "$fields"; then
      echo "View File ($command) did not show what it must" >&2
      exit 1
    fi
  done
  declare -A best=() view_peak=()
  for ((run = 1; run <= runs; run++)); do
    for command in "${commands[@]}"; do
      args=("$work" SALES.DAT)
      [ "$command" != count ] && args+=("$fields")
      timed '"$@"' "$bench" "$command" "${args[@]}"
      [ -z "${view_peak[$command]:-}" ] || ((kib > view_peak[$command])) && view_peak[$command]=$kib
      best[$command]=$(awk -v t="$secs" -v b="${best[$command]:-}" \
        'BEGIN { if (b != "" && b < t) t = b; printf "%.3f", t }')
    done
  done
  echo "$fields field(s) a record:"
  printf '  %-16s %9s %9s %11s\n' "" seconds "x floor" "peak KiB"
  for command in "${commands[@]}"; do
    awk -v c="$command" -v t="${best[$command]}" -v f="${best[count]}" -v k="${view_peak[$command]}" \
      'BEGIN { printf "  %-16s %9.3f %9.2f %11d\n", c, t, t / f, k }'
  done
  unset best view_peak
done
rm -f "$work"/*.DAT
