#!/usr/bin/env bash
# Fails each heap allocation of a run in turn, once each, and checks how
# every run ended, by the rule tests/shortest/allocation_failure_test.cpp
# applies as well. A run must end either
# - as the plain run: the same status, standard output and three files;
# - or with status 2 and standard output equal to the plain run's cut after
#   a whole line (possibly none), followed by the one line "ERROR: out of
#   memory", with each output file either the plain run's or its earlier
#   content;
# either way with nothing in the output directory besides the three files
# (a missing one still missing), and with the preload reporting that the
# allocation it was told to fail is the one that failed. Never a signal.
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
# JOBS (runs at a time, default 4), MISSING_OUT=1 (every run writes into an
# output directory that does not exist: it ends after reporting both files
# it cannot write, without a solve).
#
# Prints one line per run, "N OUTCOME STAGE", where OUTCOME is "plain",
# "out-of-memory" or "FAULT: ..." and STAGE tells how far the run got
# (which output files it replaced; "solve" for an allocation made while the
# solver's log is on); then the number of runs per outcome and stage. The
# directories of faulty runs are kept in $WORK_DIR. Exits with 1 when a run
# was faulty.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
in=$(cd "${1:-$repo/examples/yeast}" && pwd)
work_dir=${WORK_DIR:-$(mktemp -d /tmp/shortest-allocation.XXXXXX)}
jobs=${JOBS:-4}
build_dir=${BUILD_DIR:-/tmp/shortest-allocation-build}
missing_out=${MISSING_OUT:-0}
mkdir -p "$work_dir"

cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSHORTEST_TESTS=ON >"$work_dir/cmake.log" 2>&1 ||
  { cat "$work_dir/cmake.log"; exit 1; }
cmake --build "$build_dir" --target shortest failing_allocation -j"$jobs" >"$work_dir/build.log" 2>&1 ||
  { cat "$work_dir/build.log"; exit 1; }
program=${PROGRAM:-$build_dir/shortest}
preload=$build_dir/tests/libfailing_allocation.so
files="initial_graph.txt shortest.lp solution_graph.txt"
out_of_memory="ERROR: out of memory"

# A value of a preload's report ("key value" lines); the first if repeated.
report_value() { awk -v key="$2" '$1 == key { print $2; exit }' "$1"; }

# Runs the program with allocation $2 failing (0: none) in directory $1:
# the input is linked in, so that every run names its paths alike; out/
# holds the earlier files unless MISSING_OUT is set; standard output,
# standard error, the status and the preload's report go beside it.
run_in() {
  local dir=$1 n=$2 f status=0
  ln -s "$in" "$dir/input"
  if [ "$missing_out" != 1 ]; then
    mkdir "$dir/out"
    for f in $files; do cp "$work_dir/earlier" "$dir/out/$f"; done
  fi
  (cd "$dir" && FAILING_ALLOCATION=$n FAILING_ALLOCATION_REPORT=$dir/report LD_PRELOAD=$preload \
    "$program" input/ out/ >"$dir/stdout" 2>"$dir/stderr") || status=$?
  echo "$status" >"$dir/status"
}

# What is in the output directory besides the three files, one per line.
leftovers() {
  local out=$1/out
  if [ "$missing_out" = 1 ]; then
    [ ! -e "$out" ] || echo "out/"
  else
    local entry
    for entry in "$out"/* "$out"/.*; do
      case ${entry##*/} in
        . | .. | initial_graph.txt | shortest.lp | solution_graph.txt) ;;
        *) [ -e "$entry" ] || [ -L "$entry" ] && echo "${entry##*/}" ;;
      esac
    done
  fi
}

# Whether file $1 holds what the plain run left in its place (or neither
# exists).
as_plain() {
  if [ -e "$plain/out/$2" ]; then cmp -s "$1" "$plain/out/$2"; else [ ! -e "$1" ]; fi
}

# Whether file $1 holds what it held before the run (or still does not
# exist, in a missing directory).
as_earlier() {
  if [ "$missing_out" = 1 ]; then [ ! -e "$1" ]; else cmp -s "$1" "$work_dir/earlier"; fi
}

# Whether standard output $1 is the plain run's cut after a whole line
# (possibly none), followed by the out-of-memory line and nothing else.
cut_then_out_of_memory() {
  local out=$1 size cut
  size=$(wc -c <"$out")
  [ "$size" -ge $((${#out_of_memory} + 1)) ] || return 1
  tail -c $((${#out_of_memory} + 1)) "$out" | cmp -s - <(printf '%s\n' "$out_of_memory") || return 1
  cut=$((size - ${#out_of_memory} - 1))
  [ "$cut" -le "$(wc -c <"$plain/stdout")" ] || return 1
  cmp -s <(head -c "$cut" "$out") <(head -c "$cut" "$plain/stdout") || return 1
  [ "$cut" -eq 0 ] || head -c "$cut" "$plain/stdout" | tail -c 1 | cmp -s - <(printf '\n')
}

# The plain run, which also counts the allocations after main.
echo "earlier content" >"$work_dir/earlier"
plain=$work_dir/plain
rm -rf "$plain"
mkdir -p "$plain"
run_in "$plain" 0
plain_status=$(cat "$plain/status")
if [ ! -s "$plain/report" ] || [ "$plain_status" -ge 128 ] || [ -n "$(leftovers "$plain")" ]; then
  echo "the plain run failed (status $plain_status)" >&2
  exit 1
fi
count=$(report_value "$plain/report" allocations)
log_begins=$(awk '$1 == "move" { print $2; exit }' "$plain/report")
log_ends=$(awk '$1 == "move" { m = $2 } END { print m }' "$plain/report")
from=${2:-1} to=${3:-$count} step=${4:-1}
echo "a plain run makes $count allocations after main has started, ends with status $plain_status" >&2

# One run with allocation $1 failing; prints its line.
run_one() {
  local n=$1 dir status outcome="" stage="" f state
  dir=$(mktemp -d "$work_dir/run-$n.XXXXXX")
  run_in "$dir" "$n"
  status=$(cat "$dir/status")
  for f in $files; do
    if as_plain "$dir/out/$f" "$f"; then state=new
    elif as_earlier "$dir/out/$f"; then state=earlier
    else state="cut"
    fi
    [ "$state" = new ] && [ -e "$dir/out/$f" ] && stage="after-$f"
  done
  case $stage in
    "") stage=reading-or-initial_graph.txt ;;
    after-initial_graph.txt) stage=model-or-shortest.lp ;;
    after-shortest.lp) stage=solution_graph.txt ;;
  esac
  if [ -n "$log_begins" ] && [ "$n" -gt "$log_begins" ] && [ "$n" -le "$log_ends" ]; then stage=solve; fi

  [ "$(report_value "$dir/report" failed 2>/dev/null)" = "$n" ] || outcome="$outcome allocation $n not failed;"
  [ -z "$(leftovers "$dir")" ] || outcome="$outcome left $(leftovers "$dir" | tr '\n' ' ');"
  local plain_files=yes
  for f in $files; do as_plain "$dir/out/$f" "$f" || plain_files=no; done
  if [ "$status" -eq "$plain_status" ] && cmp -s "$dir/stdout" "$plain/stdout" && [ $plain_files = yes ]; then
    [ -z "$outcome" ] && outcome=plain
  elif [ "$status" -eq 2 ]; then
    cut_then_out_of_memory "$dir/stdout" ||
      outcome="$outcome standard output not the plain run's whole lines then the out-of-memory line;"
    for f in $files; do
      as_plain "$dir/out/$f" "$f" || as_earlier "$dir/out/$f" || outcome="$outcome $f neither plain nor earlier;"
    done
    [ -z "$outcome" ] && outcome="out-of-memory"
  elif [ "$status" -gt 128 ]; then
    outcome="$outcome signal $((status - 128));"
  else
    outcome="$outcome status $status;"
  fi
  case $outcome in
    plain | out-of-memory) rm -rf "$dir" ;;
    *) outcome="FAULT:$outcome" ;;
  esac
  echo "$n $outcome $stage"
}
export -f run_one run_in leftovers as_plain as_earlier cut_then_out_of_memory report_value
export work_dir plain plain_status program preload in files missing_out out_of_memory log_begins log_ends

seq "$from" "$step" "$to" | xargs -P "$jobs" -I{} bash -c 'run_one {}' | sort -n >"$work_dir/sweep"
cat "$work_dir/sweep"
echo "runs per outcome and stage ($in, allocations $from..$to step $step):"
awk '{o = $2 ~ /^FAULT/ ? "FAULT" : $2; print o, $NF}' "$work_dir/sweep" | sort | uniq -c
! grep -q FAULT "$work_dir/sweep"
