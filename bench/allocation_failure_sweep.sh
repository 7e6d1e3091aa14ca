#!/usr/bin/env bash
# Fails each heap allocation of a run in turn, once each, and checks how
# every run ended. A run must end either as the plain run (status 0, the
# same standard output and the same three files) or with exactly one
# "ERROR: out of memory" line on standard output, status 2, no temporary
# left, and each output file either the plain run's or its earlier content.
#
#   bench/allocation_failure_sweep.sh [IN_DIR [FROM [TO [STEP]]]]
#
#   IN_DIR  the input directory (default examples/yeast)
#   FROM TO STEP  which allocations fail, counted from the first after main
#           has started (default every one: 1, the run's count, 1)
#
# Environment: BUILD_DIR (default /tmp/shortest-allocation-build: the
# program and the preloaded library tests/shortest/preload/
# failing_allocation.cpp, built there), PROGRAM (another binary to run in
# place of the one built), WORK_DIR (default a new temporary directory),
# JOBS (runs at a time, default 4).
#
# Prints one line per run, "N OUTCOME STAGE", where OUTCOME is "plain",
# "out-of-memory" or "FAULT: ..." and STAGE tells how far the run got
# (which output files it replaced; "solve" once the solver's log began);
# then the number of runs per outcome and stage. The output directories of
# faulty runs are kept in $WORK_DIR. Exits with 1 when a run was faulty.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
in=$(cd "${1:-$repo/examples/yeast}" && pwd)
work_dir=${WORK_DIR:-$(mktemp -d /tmp/shortest-allocation.XXXXXX)}
jobs=${JOBS:-4}
build_dir=${BUILD_DIR:-/tmp/shortest-allocation-build}
mkdir -p "$work_dir"

cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSHORTEST_TESTS=ON >"$work_dir/cmake.log" 2>&1 ||
  { cat "$work_dir/cmake.log"; exit 1; }
cmake --build "$build_dir" --target shortest failing_allocation -j"$jobs" >"$work_dir/build.log" 2>&1 ||
  { cat "$work_dir/build.log"; exit 1; }
program=${PROGRAM:-$build_dir/shortest}
preload=$build_dir/tests/libfailing_allocation.so
files="initial_graph.txt shortest.lp solution_graph.txt"

# The plain run, which also counts the allocations after main.
plain=$work_dir/plain
mkdir -p "$plain"
FAILING_ALLOCATION_COUNT=$work_dir/count LD_PRELOAD=$preload "$program" "$in/" "$plain/" \
  >"$plain/stdout" 2>/dev/null || { echo "the plain run failed" >&2; exit 1; }
count=$(head -n 1 "$work_dir/count")
from=${2:-1} to=${3:-$count} step=${4:-1}
echo "a plain run makes $count allocations after main has started" >&2

# One run with allocation $1 failing; prints its line.
run_one() {
  local n=$1 out status=0 outcome="" stage="" f state
  out=$(mktemp -d "$work_dir/run-$n.XXXXXX")
  for f in $files; do echo "earlier content" >"$out/$f"; done
  FAILING_ALLOCATION=$n LD_PRELOAD=$preload "$program" "$in/" "$out/" >"$out/.stdout" 2>"$out/.stderr" ||
    status=$?
  for f in $files; do
    if cmp -s "$out/$f" "$plain/$f"; then state=new
    elif [ "$(cat "$out/$f")" = "earlier content" ]; then state=earlier
    else state=cut; outcome="$outcome $f cut;"
    fi
    [ "$state" = new ] && stage="after-$f"
  done
  case $stage in
    "") stage=reading-or-initial_graph.txt ;;
    after-initial_graph.txt) stage=model-or-shortest.lp ;;
    after-shortest.lp) stage=solve-or-solution_graph.txt
      grep -q . "$out/.stderr" || stage=solve-before-its-log ;;
  esac
  if ls "$out" | grep -q '\.tmp-'; then outcome="$outcome temporary left;"; fi
  if [ "$status" -eq 0 ]; then
    cmp -s "$out/.stdout" "$plain/stdout" || outcome="$outcome status 0 with other output;"
    for f in $files; do cmp -s "$out/$f" "$plain/$f" || outcome="$outcome status 0 without $f;"; done
    [ -z "$outcome" ] && outcome=plain
  elif [ "$status" -eq 2 ]; then
    [ "$(grep -c '^ERROR' "$out/.stdout")" -eq 1 ] && grep -qx 'ERROR: out of memory' "$out/.stdout" ||
      outcome="$outcome status 2 without one out-of-memory line;"
    [ -z "$outcome" ] && outcome=out-of-memory
  elif [ "$status" -gt 128 ]; then
    outcome="$outcome signal $((status - 128));"
  else
    outcome="$outcome status $status;"
  fi
  case $outcome in
    plain | out-of-memory) rm -rf "$out" ;;
    *) outcome="FAULT:$outcome" ;;
  esac
  echo "$n $outcome $stage"
}
export -f run_one
export work_dir plain program preload in files

seq "$from" "$step" "$to" | xargs -P "$jobs" -I{} bash -c 'run_one {}' | sort -n >"$work_dir/sweep"
cat "$work_dir/sweep"
echo "runs per outcome and stage ($in, allocations $from..$to step $step):"
awk '{o = $2 ~ /^FAULT/ ? "FAULT" : $2; print o, $NF}' "$work_dir/sweep" | sort | uniq -c
! grep -q FAULT "$work_dir/sweep"
