#!/usr/bin/env bash
# Times the stages of one run of the program on a generated instance.
#
#   bench/run_phases.sh [SIZE] [SEED]      SIZE: S, M or L (default M), SEED default 1
#
# Builds, if needed, the benchmark build (-DSHORTEST_BENCHMARKS=ON) in
# $BUILD_DIR (default /tmp/shortest-bench-build), generates the instance into
# $WORK_DIR (default a new temporary directory), runs shortest_phases on it and
# reports the time of every stage and the peak resident memory. The program's
# own standard output is kept in $WORK_DIR/out/stdout and its standard error
# in $WORK_DIR/stderr, apart from the report.
set -euo pipefail

size=${1:-M}
seed=${2:-1}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-/tmp/shortest-bench-build}
work_dir=${WORK_DIR:-$(mktemp -d /tmp/shortest-bench.XXXXXX)}
mkdir -p "$work_dir"

cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSHORTEST_BENCHMARKS=ON \
  -DSHORTEST_TESTS=OFF >"$work_dir/cmake.log" 2>&1 || { cat "$work_dir/cmake.log"; exit 1; }
cmake --build "$build_dir" --target shortest_phases -j4 >"$work_dir/build.log" 2>&1 ||
  { cat "$work_dir/build.log"; exit 1; }

python3 "$repo/bench/generate_instance.py" --size "$size" --seed "$seed" "$work_dir/in"
mkdir -p "$work_dir/out"

program=("$build_dir/bench/shortest_phases" "$work_dir/in/" "$work_dir/out/")
status=0
if [ -x /usr/bin/time ]; then
  /usr/bin/time -v -o "$work_dir/time" "${program[@]}" >"$work_dir/out/stdout" \
    2>"$work_dir/stderr" || status=$?
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work_dir/time")
else
  peak_kb=$(python3 - "$work_dir" "${program[@]}" <<'EOF'
import resource, subprocess, sys
work_dir, program = sys.argv[1], sys.argv[2:]
with open(work_dir + "/out/stdout", "wb") as out, open(work_dir + "/stderr", "wb") as err:
    status = subprocess.call(program, stdout=out, stderr=err)
open(work_dir + "/status", "w").write(str(status))
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
EOF
)
  status=$(cat "$work_dir/status")
fi

echo "instance $size seed $seed: $(wc -l <"$work_dir/in/names.txt") proteins," \
  "$(wc -l <"$work_dir/in/undirected") undirected, $(wc -l <"$work_dir/in/directed") directed," \
  "$(wc -l <"$work_dir/in/test") test, $(wc -l <"$work_dir/in/ko") knockout pairs"
grep '^phase ' "$work_dir/stderr" | awk '{printf "%-14s %10.3f s\n", $2, $3}'
echo "peak memory    ${peak_kb} kB"
echo "exit status    $status"
grep '^Solution' "$work_dir/out/stdout" || true
echo "files in       $work_dir (standard error, with the solver's log: stderr)"
exit "$status"
