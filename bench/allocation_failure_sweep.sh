#!/usr/bin/env bash
# Fails each heap allocation of a run in turn, once each, and checks how
# every run ended (tests/shortest/allocation_failure_test.cpp runs it on a
# fixture). A run must end either
# - as the plain run: the same status, standard output and three files;
# - or with status 2 and standard output equal to the plain run's cut after
#   a whole line (possibly none), followed by the one line "ERROR: out of
#   memory", with each output file either the plain run's or its earlier
#   content;
# either way with nothing in the output directory besides the three files
# (a missing one still missing), and with the preload reporting that the
# allocation it was told to fail is the one that failed. Never a signal.
#
#   bench/allocation_failure_sweep.sh [IN_DIR [FROM [TO [STEP [FROM TO STEP]...]]]]
#
#   IN_DIR  the input directory (default examples/yeast)
#   FROM TO STEP  which allocations fail, counted from the first after main
#           has started (default every one: 1, the run's count, 1); more
#           ranges may follow
#
# Environment: BUILD_DIR (default /tmp/shortest-allocation-build: the
# program and the preloaded library tests/shortest/preload/
# failing_allocation.cpp, built there), PROGRAM (another binary to run in
# place of the one built), PRELOAD (another build of that library; with
# PROGRAM and PRELOAD both set nothing is built), WORK_DIR (default a new
# temporary directory), JOBS (runs at a time, default 4), MISSING_OUT=1
# (every run writes into an output directory that does not exist: it ends
# after reporting both files it cannot write, without a solve).
#
# Prints one line per run, "N OUTCOME STAGE", where OUTCOME is "plain",
# "out-of-memory" or "FAULT: ..." and STAGE tells how far the run got
# (which output files it replaced; "solve" for an allocation made while the
# solver's log is on); then the number of runs per outcome and stage. The
# directories of faulty runs are kept in $WORK_DIR as run-N. Exits with 1
# when a run was faulty.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
in=$(cd "${1:-$repo/examples/yeast}" && pwd)
work_dir=${WORK_DIR:-$(mktemp -d /tmp/shortest-allocation.XXXXXX)}
jobs=${JOBS:-4}
build_dir=${BUILD_DIR:-/tmp/shortest-allocation-build}
missing_out=${MISSING_OUT:-0}
mkdir -p "$work_dir"
work_dir=$(cd "$work_dir" && pwd)

if [ -z "${PROGRAM:-}" ] || [ -z "${PRELOAD:-}" ]; then
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSHORTEST_TESTS=ON >"$work_dir/cmake.log" 2>&1 ||
    { cat "$work_dir/cmake.log"; exit 1; }
  cmake --build "$build_dir" --target shortest failing_allocation -j"$jobs" >"$work_dir/build.log" 2>&1 ||
    { cat "$work_dir/build.log"; exit 1; }
fi
# As the preload's report names it.
program=$(readlink -f "${PROGRAM:-$build_dir/shortest}")
preload=$(readlink -f "${PRELOAD:-$build_dir/tests/libfailing_allocation.so}")
files="initial_graph.txt shortest.lp solution_graph.txt"
out_of_memory=$'ERROR: out of memory\n'
earlier=$'earlier content\n'  # each output file before a run

# A run's checks are bash builtins: on a small input a run of the program
# costs only a few times as much as starting a process.

# Sets $text to the content of file $1; fails when there is no such file or
# it holds a NUL byte, which a bash string cannot.
read_text() {
  text=""
  [ -f "$1" ] && ! IFS= read -r -d '' text <"$1"
}

# Whether files $1 and $2 hold the same bytes, or neither exists.
same_file() {
  local first
  if [ ! -e "$1" ] || [ ! -e "$2" ]; then
    [ ! -e "$1" ] && [ ! -e "$2" ]
  elif read_text "$1" && first=$text && read_text "$2"; then
    [ "$first" = "$text" ]
  else
    cmp -s "$1" "$2"
  fi
}

# Whether output file $1 holds what the plain run left as file $2.
as_plain() { same_file "$1" "$plain/out/$2"; }

# Whether output file $1 holds what it held before the run (or still does
# not exist, in a missing directory).
as_earlier() {
  if [ "$missing_out" = 1 ]; then [ ! -e "$1" ]; else read_text "$1" && [ "$text" = "$earlier" ]; fi
}

# Reads the preload's report in file $1 into $allocations, $failed and the
# array $moves; fails, leaving them empty, unless the program wrote it:
# every process the preload is loaded into writes one, and its first line
# names the executable.
read_report() {
  local line key value
  allocations="" failed="" moves=()
  [ -f "$1" ] || return 1
  {
    IFS= read -r line && [ "$line" = "program $program" ] || return 1
    while read -r key value; do
      case $key in
        allocations) allocations=$value ;;
        failed) failed=$value ;;
        move) moves+=("$value") ;;
      esac
    done
  } <"$1"
}

# Sets $left to what is in the output directory of run directory $1
# besides the three files.
leftovers() {
  local out=$1/out entry
  left=""
  if [ "$missing_out" = 1 ]; then
    if [ -e "$out" ] || [ -L "$out" ]; then left=" out/"; fi
  else
    for entry in "$out"/* "$out"/.*; do
      case ${entry##*/} in
        . | .. | initial_graph.txt | shortest.lp | solution_graph.txt) ;;
        *) if [ -e "$entry" ] || [ -L "$entry" ]; then left="$left ${entry##*/}"; fi ;;
      esac
    done
  fi
}

# Whether standard output $1 is the plain run's cut after a whole line
# (possibly none), followed by the out-of-memory line and nothing else.
cut_then_out_of_memory() {
  local cut=${1%"$out_of_memory"}
  [ "$cut" != "$1" ] && [[ $plain_stdout == "$cut"* ]] && [[ -z $cut || $cut == *$'\n' ]]
}

# A directory for runs: the input is linked in, so that every run names its
# paths alike, and out/ made unless MISSING_OUT is set.
prepare() {
  mkdir -p "$1"
  ln -s "$in" "$1/input"
  [ "$missing_out" = 1 ] || mkdir "$1/out"
}

# Runs the program in directory $1 with allocation $2 failing (0: none),
# out/ holding the earlier files first; standard output, standard error and
# the preload's report go beside it, the status into $status.
run_in() {
  local f
  cd "$1"
  if [ "$missing_out" != 1 ]; then
    for f in $files; do printf '%s' "$earlier" >"out/$f"; done
  fi
  : >report
  status=0
  FAILING_ALLOCATION=$2 FAILING_ALLOCATION_REPORT=$1/report LD_PRELOAD=$preload \
    "$program" input/ out/ >stdout 2>stderr || status=$?
}

# One run with allocation $2 failing in directory $1; prints its line. A
# faulty run's directory becomes run-N, and $1 is made anew.
run_one() {
  local dir=$1 n=$2 outcome="" stage="" f plain_files=yes neither=""
  run_in "$dir" "$n"
  for f in $files; do
    if as_plain "$dir/out/$f" "$f"; then
      if [ -e "$dir/out/$f" ]; then stage="after-$f"; fi
    else
      plain_files=no
      as_earlier "$dir/out/$f" || neither="$neither $f"
    fi
  done
  case $stage in
    "") stage=reading-or-initial_graph.txt ;;
    after-initial_graph.txt) stage=model-or-shortest.lp ;;
    after-shortest.lp) stage=solution_graph.txt ;;
  esac
  if [ -n "$log_begins" ] && [ "$n" -gt "$log_begins" ] && [ "$n" -le "$log_ends" ]; then stage=solve; fi

  if ! read_report "$dir/report"; then
    outcome="$outcome no report of the program;"
  elif [ "$failed" != "$n" ]; then
    outcome="$outcome allocation $n not failed;"
  fi
  leftovers "$dir"
  [ -z "$left" ] || outcome="$outcome left$left;"
  if [ "$status" -eq "$plain_status" ] && [ $plain_files = yes ] && same_file "$dir/stdout" "$plain/stdout"; then
    [ -n "$outcome" ] || outcome=plain
  elif [ "$status" -eq 2 ]; then
    read_text "$dir/stdout" && cut_then_out_of_memory "$text" ||
      outcome="$outcome standard output not the plain run's whole lines then the out-of-memory line;"
    [ -z "$neither" ] || outcome="$outcome$neither neither plain nor earlier;"
    [ -n "$outcome" ] || outcome="out-of-memory"
  elif [ "$status" -gt 128 ]; then
    outcome="$outcome signal $((status - 128));"
  else
    outcome="$outcome status $status;"
  fi
  case $outcome in
    plain | out-of-memory) ;;
    *)
      outcome="FAULT:$outcome"
      mv "$dir" "$work_dir/run-$n"
      prepare "$dir"
      ;;
  esac
  echo "$n $outcome $stage"
}

# Runs with each allocation given failing in turn, in one directory.
run_batch() {
  local dir n
  plain_stdout=""
  read_text "$plain/stdout" && plain_stdout=$text
  dir=$(mktemp -d "$work_dir/batch.XXXXXX")
  prepare "$dir"
  for n; do run_one "$dir" "$n"; done
  cd "$work_dir"
  rm -rf "$dir"
}

# The plain run, which also counts the allocations after main.
plain=$work_dir/plain
rm -rf "$plain"
prepare "$plain"
run_in "$plain" 0
plain_status=$status
leftovers "$plain"
if ! read_report "$plain/report" || [ "$failed" != 0 ] || [ "$plain_status" -ge 128 ] || [ -n "$left" ]; then
  echo "the plain run failed (status $plain_status; left:$left; report: $(head -1 "$plain/report"))" >&2
  exit 1
fi
count=$allocations log_begins="" log_ends=""
if [ ${#moves[@]} -gt 0 ]; then log_begins=${moves[0]} log_ends=${moves[-1]}; fi
echo "a plain run makes $count allocations after main has started, ends with status $plain_status" >&2

# The allocations to fail, one per line, from the ranges given.
set -- "${@:2}"
[ $# -gt 0 ] || set -- 1
ranges=""
while [ $# -gt 0 ]; do
  from=$1 to=${2:-$count} step=${3:-1}
  seq "$from" "$step" "$to"
  ranges="$ranges $from..$to step $step"
  shift $(($# < 3 ? $# : 3))
done >"$work_dir/swept"

# A batch a job, the allocations dealt out in turn: each batch gets its
# share of every stage.
for ((job = 0; job < jobs; job++)); do
  mapfile -t batch < <(awk -v jobs="$jobs" -v job="$job" 'NR % jobs == job' "$work_dir/swept")
  run_batch "${batch[@]}" &
done | sort -n >"$work_dir/sweep"
cat "$work_dir/sweep"
echo "runs per outcome and stage ($in, allocations$ranges):"
awk '{o = $2 ~ /^FAULT/ ? "FAULT" : $2; print o, $NF}' "$work_dir/sweep" | sort | uniq -c
! grep -q FAULT "$work_dir/sweep"
