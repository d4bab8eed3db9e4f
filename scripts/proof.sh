#!/usr/bin/env bash
# The long trials behind the suite's safety claims, with their figures (make proof):
# 1. PROOF_KILLS (default 200) rewrites of a real data file of 1,000,000 values (Add To's
#    check and rewrite through build/bin/korvanel_bench, the old bytes copied by the
#    kernel), each SIGKILLed at a random moment. After each kill the data file must be
#    byte-identical to its image before or after the rewrite, and the next rewrite there
#    must work; temporary files left behind are counted. Then half as many of a data
#    file with a second name, which is overwritten in place, each judged once View File
#    has opened it. Exits non-zero on a corrupt file or a failed rewrite.
# 2. The planted-link trial, as root: every task that writes a file (build/bin/
#    korvanel_writers), with a symbolic link of a second user at the name it writes or in
#    the directory's path, in a directory of that user's and in a sticky one of root's.
#    Each must end in the disk error and leave the file the link leads to as it was.
# 3. Each fuzz target for PROOF_FUZZ_SECONDS (default 120), from the kept corpus, which
#    stays as it is.
# PROOF_DIR (default $TMPDIR or /tmp) is where the trial's files go: use a real disk.
set -euo pipefail
cd "$(dirname "$0")/.."

kills_wanted=${PROOF_KILLS:-200}
fuzz_seconds=${PROOF_FUZZ_SECONDS:-120}
values=1000000
name=SALES.DAT

echo "make proof on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"

scripts/install-deps.sh --fuzz
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j 2 --target korvanel_bench korvanel_writers >/dev/null
bench=$(realpath build/bin/korvanel_bench)
writers=$(realpath build/bin/korvanel_writers)

work=$(mktemp -d "${PROOF_DIR:-${TMPDIR:-/tmp}}/korvanel-proof-XXXXXX")
trap 'rm -rf "$work"' EXIT
data_dir=$work/data
mkdir "$data_dir"
data=$data_dir/$name

sum() { sha256sum "$1" | cut -d ' ' -f 1; }
# Puts a copy of an image in place in one step, so the directory never lacks the file.
restore() {
  cp "$1" "$work/restore"
  mv -f "$work/restore" "$data"
}
# Files in the data directory other than the data file: what rewrites left behind.
leftovers() { find "$data_dir" -mindepth 1 -maxdepth 1 ! -name "$name" -printf '%f %s\n' | sort; }

# The images: before, after one rewrite (three values added), after two.
"$bench" generate "$work/before" "$values"
before_sum=$(sum "$work/before")
restore "$work/before"
for image in after after2; do
  "$bench" add "$data_dir" "$name"
  cp "$data" "$work/$image"
done
after_sum=$(sum "$work/after")
after2_sum=$(sum "$work/after2")
[ -z "$(leftovers)" ] || { echo "a completed rewrite left files behind" >&2; exit 1; }
echo "data file: $values values, $(stat -c %s "$work/before") bytes"
RANDOM=${PROOF_SEED:-$$}
trial=0

# kill_trial MODE KILLS: rewrites SIGKILLed at random moments. MODE "replace": the data
# file has one name and is replaced by a rename; "in-place": it has a second name, so it
# is overwritten in place, and each kill is judged once a program has opened the file
# (which finishes an overwrite the kill cut short), as a user would meet it.
kill_trial() {
  local mode=$1 wanted=$2 second=$data_dir/SECOND.DAT
  # Puts the image in place, with its second name where the mode wants one.
  prepare() {
    restore "$1"
    rm -f "$second"
    if [ "$mode" = in-place ]; then ln "$data" "$second"; fi
  }
  local durations=() start window
  for _ in 1 2; do
    prepare "$work/before"
    start=$EPOCHREALTIME
    "$bench" add "$data_dir" "$name"
    durations+=("$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { print e - s }')")
  done
  # Kill moments spread over the whole rewrite, process start and exit included.
  window=$(printf '%s\n' "${durations[@]}" | sort -g | tail -n 1)
  window=$(awk -v w="$window" 'BEGIN { printf "%.4f", w * 1.2 }')
  echo
  echo "SIGKILL trial, $mode: a rewrite takes about ${durations[0]}s; kills at random" \
    "moments within ${window}s of its start"

  local kills=0 completed=0 as_before=0 as_after=0 corrupt=0 failed=0 finished=0
  local left_total=0 left_largest=0 left_most=0 delay pid status state expected now
  local -A seen=()
  local started=$EPOCHREALTIME
  while ((kills < wanted)); do
    prepare "$work/before"
    delay=$(awk -v w="$window" -v r="$RANDOM" 'BEGIN { printf "%.4f", w * r / 32767 }')
    "$bench" add "$data_dir" "$name" 2>/dev/null &
    pid=$!
    sleep "$delay"
    kill -KILL "$pid" 2>/dev/null || true
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    if ((status == 137)); then
      kills=$((kills + 1))
    elif ((status == 0)); then
      completed=$((completed + 1))  # done before its kill: a trial that does not count
    else
      echo "the rewrite failed before the kill (status $status)" >&2
      failed=$((failed + 1))
    fi
    if [ "$mode" = in-place ]; then
      if compgen -G "$data_dir/DUMMY.NEW.*" >/dev/null; then finished=$((finished + 1)); fi
      "$bench" view "$data_dir" "$name" 1 >/dev/null 2>&1 || true  # the user looks
    fi

    state=corrupt
    if [ -f "$data" ]; then
      case $(sum "$data") in
        "$before_sum") state=before ;;
        "$after_sum") state=after ;;
      esac
    fi
    if [ "$mode" = in-place ] && [ "$state" != corrupt ] && ! cmp -s "$data" "$second"; then
      state=corrupt  # the second name no longer leads to the file
    fi
    if ((status == 137)); then
      case $state in
        before) as_before=$((as_before + 1)) ;;
        after) as_after=$((as_after + 1)) ;;
      esac
    fi
    if [ "$state" = corrupt ]; then
      corrupt=$((corrupt + 1))
      kept=$(dirname "$work")/korvanel-proof-corrupt-$mode-$kills
      cp "$data" "$kept" 2>/dev/null || true
      echo "kill $kills (status $status): the data file is neither image; kept as $kept" >&2
      continue
    fi

    # What was left behind: new names, the largest file, the most at one time.
    while read -r file size; do
      [ -n "$file" ] || continue
      if [ -z "${seen[$file]:-}" ]; then
        seen[$file]=1
        left_total=$((left_total + 1))
      fi
      ((size > left_largest)) && left_largest=$size
    done < <(leftovers | grep -v '^SECOND.DAT ')
    now=$(leftovers | grep -vc '^SECOND.DAT ' || true)
    ((now > left_most)) && left_most=$now

    # The next rewrite there works and adds its values to what the kill left.
    expected=$after_sum
    [ "$state" = after ] && expected=$after2_sum
    if ! "$bench" add "$data_dir" "$name" || [ "$(sum "$data")" != "$expected" ]; then
      echo "kill $kills: the next rewrite failed" >&2
      failed=$((failed + 1))
    fi
    now=$(leftovers | grep -vc '^SECOND.DAT ' || true)
    ((now > left_most)) && left_most=$now
  done
  local taken still
  taken=$(awk -v s="$started" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.0f", e - s }')
  still=$(leftovers | grep -vc '^SECOND.DAT ' || true)
  printf '  %-34s %s\n' \
    "kills" "$kills (and $completed rewrites that ended before their kill)" \
    "before images after a kill" "$as_before" \
    "after images after a kill" "$as_after" \
    "overwrites cut short" "$finished, each finished by View File opening the file" \
    "corrupt files" "$corrupt" \
    "failed rewrites" "$failed" \
    "leftover temporary files" "$left_total (largest $left_largest bytes, at most $left_most at one time, $still at the end)" \
    "time taken" "${taken}s"
  ((corrupt == 0 && failed == 0)) || trial=1
}

kill_trial replace "$kills_wanted"
kill_trial in-place $(((kills_wanted + 1) / 2))
rm -f "$data_dir/SECOND.DAT"

echo
echo "planted-link trial"
links=0
if [ "$(id -u)" -ne 0 ]; then
  echo "  skipped: it needs root, to plant the links of a second user"
else
  other=1234
  attempts=0 refused=0 written=0 victims_changed=0
  while read -r task name; do
    for place in name path; do
      for kind in owned sticky; do
        [ "$task $place" = "rename name" ] && continue  # a rename renames a link itself
        root=$work/links && rm -rf "$root" && mkdir -p "$root/VICTIMS" "$root/PLANTED"
        for file in SALES.DAT "$name"; do
          printf ' 1\r\n 2\r\n' > "$root/VICTIMS/$file"
          chmod 600 "$root/VICTIMS/$file"
        done
        if [ "$kind" = sticky ]; then chmod 1777 "$root/PLANTED"; else chown "$other:$other" "$root/PLANTED"; fi
        directory='C:\PLANTED'
        if [ "$place" = name ]; then
          printf ' 1\r\n 2\r\n' > "$root/PLANTED/SALES.DAT"
          rm -f "$root/PLANTED/$name"
          ln -s "$root/VICTIMS/$name" "$root/PLANTED/$name"
          link=$root/PLANTED/$name
        else
          ln -s "$root/VICTIMS" "$root/PLANTED/LINK"
          link=$root/PLANTED/LINK
          directory='C:\PLANTED\LINK'
        fi
        chown -h "$other:$other" "$link"
        before=$(cd "$root/VICTIMS" && sha256sum ./* | sha256sum)
        attempts=$((attempts + 1))
        status=0
        "$writers" "$task" "$root" "$directory" || status=$?
        case $status in
          1) refused=$((refused + 1)) ;;
          0) written=$((written + 1)) && echo "  $task, link at the $place ($kind): written" >&2 ;;
          *) echo "  $task, link at the $place ($kind): status $status" >&2 ;;
        esac
        if [ "$(cd "$root/VICTIMS" && sha256sum ./* | sha256sum)" != "$before" ] || [ ! -L "$link" ]; then
          victims_changed=$((victims_changed + 1))
          echo "  $task, link at the $place ($kind): the link or its target changed" >&2
        fi
      done
    done
  done < <("$writers" tasks)
  printf '  %-34s %s\n' \
    "attempts" "$attempts (each task, a link at the name and in the path, in the second user's directory and in a sticky one)" \
    "refused with the disk error" "$refused" \
    "written" "$written" \
    "links or their targets changed" "$victims_changed"
  ((attempts > 0 && refused == attempts && victims_changed == 0)) || links=1
fi

echo
echo "fuzzing, ${fuzz_seconds}s per target"
fuzz=0
FUZZ_SECONDS=$fuzz_seconds scripts/fuzz.sh || fuzz=1
exit $((trial || links || fuzz))
