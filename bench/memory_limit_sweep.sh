#!/usr/bin/env bash
# Runs the program on one instance under a range of memory limits and
# records how every run ended and what it left in its output directory.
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
# Each run's output directory starts with the three output files holding
# the line "OLD". Prints one line per limit,
#   LIMIT STATUS OUTCOME; files INITIAL LP SOLUTION [temporary left] [FAULT]
# where OUTCOME is the result value of a complete run, the run's first
# ERROR line, the loader's message for status 127, or "signal N before
# main" / "signal N after main" (main is taken as reached when the program
# started without arguments under the same limit prints its usage line).
# INITIAL, LP and SOLUTION are the states of initial_graph.txt, shortest.lp
# and solution_graph.txt: "new" (complete: ends with "}" or "End" and a
# newline), "old" (still "OLD") or "CUT" (anything else, a missing file
# too). A run is a FAULT when it left a CUT file or a temporary (a name
# with ".tmp-"), ended by a signal after main, or has status 0 without
# the result line or without all three files new. Then follow the number
# of runs per status and of faults. The output directories of faulty runs
# are kept in $WORK_DIR. Exits with 1 when a run was a fault.
set -euo pipefail

[ $# -eq 5 ] || { sed -n '2,31p' "$0"; exit 64; }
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

# The state of output file $1, whose complete versions end with $2: new,
# old or CUT.
file_state() {
  if tail -c "${#2}" "$1" 2>/dev/null | cmp -s - <(printf %s "$2"); then
    echo new
  elif cmp -s "$1" <(echo OLD) 2>/dev/null; then
    echo old
  else
    echo CUT
  fi
}

# One run under the limit $1; prints its line.
run_one() {
  local limit=$1 out status outcome files fault=
  out=$(mktemp -d "$work_dir/run-$kind$limit.XXXXXX")
  for name in initial_graph.txt shortest.lp solution_graph.txt; do echo OLD >"$out/$name"; done
  status=0
  (ulimit -"$kind" "$limit" && exec "$program" "$in/" "$out/") >"$out/stdout" 2>"$out/stderr" || status=$?
  if [ "$status" -gt 128 ]; then
    outcome="signal $((status - 128))"
    if (ulimit -"$kind" "$limit" && exec "$program") 2>/dev/null | grep -q '^Invalid arguments'; then
      outcome+=" after main" fault=1
    else
      outcome+=" before main"
    fi
  elif [ "$status" -eq 0 ]; then
    outcome=$(awk '/^Solution value/ {print "value", $NF}' "$out/stdout")
    [ -n "$outcome" ] || outcome="no result line" fault=1
  elif [ "$status" -eq 127 ]; then
    outcome=$(head -c 100 "$out/stderr" | head -n 1)
  else
    outcome=$(grep -m 1 '^ERROR' "$out/stdout" || echo "no ERROR line")
  fi
  files="$(file_state "$out/initial_graph.txt" $'}\n') $(file_state "$out/shortest.lp" $'End\n')"
  files+=" $(file_state "$out/solution_graph.txt" $'}\n')"
  case $files in *CUT*) fault=1 ;; esac
  [ "$status" -ne 0 ] || [ "$files" = "new new new" ] || fault=1
  if compgen -G "$out/*.tmp-*" >/dev/null; then files+=" temporary left" fault=1; fi
  echo "$limit $status $outcome; files $files${fault:+ FAULT}"
  [ -n "$fault" ] || rm -rf "$out"
}
export -f run_one file_state
export kind program in work_dir

sweep="$work_dir/sweep-$size-$kind"
seq "$from" "$step" "$to" | xargs -P "$jobs" -I{} bash -c 'run_one {}' | sort -n >"$sweep"
cat "$sweep"
echo "runs per status ($size, ulimit -$kind $from..$to step $step):"
awk '{print $2}' "$sweep" | sort -n | uniq -c
echo "faults: $(grep -c 'FAULT$' "$sweep" || true)"
! grep -q 'FAULT$' "$sweep"
