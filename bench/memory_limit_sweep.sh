#!/usr/bin/env bash
# Runs the program on one instance under a range of memory limits and
# records how every run ended: a complete run, an ERROR line with status 2,
# or a signal (which must never happen).
#
#   bench/memory_limit_sweep.sh SIZE KIND FROM TO STEP
#
#   SIZE  S, M or L (generate_instance.py), or H (human_instance.py)
#   KIND  v: address space (ulimit -v), d: data segment (ulimit -d)
#   FROM TO STEP  the limits, in KiB
#
# Environment: PROGRAM (the binary to run; default: the target shortest,
# built as Release in $BUILD_DIR, default /tmp/shortest-sweep-build),
# WORK_DIR (default a new temporary directory), SEED (default 1), JOBS
# (runs at a time, default 4; the outcome of a run does not depend on it,
# its time does).
#
# Prints one line per limit, "LIMIT STATUS OUTCOME", where OUTCOME is the
# result value of a complete run, the run's first ERROR line, the loader's
# message for status 127, or "signal N"; then the number of runs per
# status. The output directories of runs ended by a signal are kept in
# $WORK_DIR. Exits with 1 when a run ended by a signal.
set -euo pipefail

[ $# -eq 5 ] || { sed -n '2,22p' "$0"; exit 64; }
size=$1 kind=$2 from=$3 to=$4 step=$5
case $kind in v | d) ;; *) echo "KIND is v or d" >&2; exit 64 ;; esac
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work_dir=${WORK_DIR:-$(mktemp -d /tmp/shortest-sweep.XXXXXX)}
seed=${SEED:-1}
jobs=${JOBS:-4}
mkdir -p "$work_dir"

program=${PROGRAM:-}
if [ -z "$program" ]; then
  build_dir=${BUILD_DIR:-/tmp/shortest-sweep-build}
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSHORTEST_TESTS=OFF >"$work_dir/cmake.log" 2>&1 ||
    { cat "$work_dir/cmake.log"; exit 1; }
  cmake --build "$build_dir" --target shortest -j4 >"$work_dir/build.log" 2>&1 || { cat "$work_dir/build.log"; exit 1; }
  program=$build_dir/shortest
fi

in="$work_dir/in-$size-$seed"
if [ ! -d "$in" ]; then
  if [ "$size" = H ]; then
    python3 "$repo/bench/human_instance.py" --seed "$seed" "$in" >/dev/null
  else
    python3 "$repo/bench/generate_instance.py" --size "$size" --seed "$seed" "$in" >/dev/null
  fi
fi

# One run under the limit $1; prints its line.
run_one() {
  local limit=$1 out status outcome
  out=$(mktemp -d "$work_dir/run-$kind$limit.XXXXXX")
  status=0
  (ulimit -"$kind" "$limit" && exec "$program" "$in/" "$out/") >"$out/stdout" 2>"$out/stderr" || status=$?
  if [ "$status" -gt 128 ]; then
    outcome="signal $((status - 128))"
  elif [ "$status" -eq 0 ]; then
    outcome=$(awk '/^Solution value/ {print "value", $NF}' "$out/stdout")
  elif [ "$status" -eq 127 ]; then
    outcome=$(head -c 100 "$out/stderr" | head -n 1)
  else
    outcome=$(grep -m 1 '^ERROR' "$out/stdout" || echo "no ERROR line")
  fi
  echo "$limit $status $outcome"
  [ "$status" -gt 128 ] || rm -rf "$out"
}
export -f run_one
export kind program in work_dir

seq "$from" "$step" "$to" | xargs -P "$jobs" -I{} bash -c 'run_one {}' | sort -n >"$work_dir/sweep-$size-$kind"
cat "$work_dir/sweep-$size-$kind"
echo "runs per status ($size, ulimit -$kind $from..$to step $step):"
awk '{print $2}' "$work_dir/sweep-$size-$kind" | sort -n | uniq -c
! awk '$2 > 128 {found = 1} END {exit !found}' "$work_dir/sweep-$size-$kind"
