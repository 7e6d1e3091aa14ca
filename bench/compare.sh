#!/usr/bin/env bash
# Runs the program on generated instances and, on the LP file each run
# exports, the cbc program with its defaults, HiGHS (WebAssembly, Node.js)
# and glpsol, one after the other, and prints one table of the results.
#
#   bench/compare.sh [SIZE...]        SIZE: S, M, L, or H for the instance built
#                                     from the human data (human_instance.py);
#                                     default: S M
#
# Environment: BUILD_DIR (default /tmp/shortest-bench-build), WORK_DIR
# (default a new temporary directory), SEED (default 1), LIMIT (seconds for
# each peer solver, default 600), GLPK_LIMIT (default 120).
# Builds shortest_phases (-DSHORTEST_BENCHMARKS=ON, Release) if needed, and
# installs the npm package "highs" into bench/.highs when it is missing.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-/tmp/shortest-bench-build}
work_dir=${WORK_DIR:-$(mktemp -d /tmp/shortest-compare.XXXXXX)}
seed=${SEED:-1}
limit=${LIMIT:-600}
glpk_limit=${GLPK_LIMIT:-120}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(S M)
mkdir -p "$work_dir"

cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSHORTEST_BENCHMARKS=ON \
  -DSHORTEST_TESTS=OFF >"$work_dir/cmake.log" 2>&1 || { cat "$work_dir/cmake.log"; exit 1; }
cmake --build "$build_dir" --target shortest_phases -j4 >"$work_dir/build.log" 2>&1 ||
  { cat "$work_dir/build.log"; exit 1; }
if [ ! -d "$repo/bench/.highs/node_modules/highs" ]; then
  mkdir -p "$repo/bench/.highs"
  (cd "$repo/bench/.highs" && npm install --no-audit --no-fund --silent highs >/dev/null)
fi

# run_timed OUT ERR COMMAND...: runs COMMAND, prints "<wall seconds> <peak kB> <status>".
run_timed() {
  python3 - "$@" <<'EOF'
import resource, subprocess, sys, time
out, err, command = sys.argv[1], sys.argv[2], sys.argv[3:]
start = time.monotonic()
with open(out, "wb") as o, open(err, "wb") as e:
    status = subprocess.call(command, stdout=o, stderr=e)
wall = time.monotonic() - start
print("%.2f %d %d" % (wall, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, status))
EOF
}

phases=(reading initial_dot copy prepare_ilp export solve solution_dot)
table="$work_dir/table"
{
  printf '| size | %s | own (all but solve) | own share | run wall | peak MiB | result | cbc defaults | run/cbc | HiGHS | run/HiGHS | glpsol |\n' \
    "$(IFS='|'; echo "${phases[*]}" | sed 's/|/ | /g')"
  printf '|%s\n' "$(printf -- '---|%.0s' $(seq 1 $((${#phases[@]} + 11))))"
} >"$table"

for size in "${sizes[@]}"; do
  dir="$work_dir/$size"
  mkdir -p "$dir/out"
  if [ "$size" = H ]; then
    python3 "$repo/bench/human_instance.py" --seed "$seed" "$dir/in" >/dev/null
  else
    python3 "$repo/bench/generate_instance.py" --size "$size" --seed "$seed" "$dir/in"
  fi
  read -r wall peak status < <(run_timed "$dir/out/stdout" "$dir/stderr" \
    "$build_dir/bench/shortest_phases" "$dir/in/" "$dir/out/")
  row="| $size"
  own=0
  for phase in "${phases[@]}"; do
    t=$(awk -v p="$phase" '$1 == "phase" && $2 == p {printf "%.3f", $3}' "$dir/stderr")
    row="$row | ${t:--}"
    [ "$phase" = solve ] || own=$(echo "$own + ${t:-0}" | bc -l)
  done
  result=$(awk '/^Solution value/ {print $NF}' "$dir/out/stdout")
  [ "$status" = 0 ] || result="exit $status"
  row="$row | $(printf '%.3f' "$own") | $(echo "100 * $own / $wall" | bc -l | xargs printf '%.1f%%')"
  row="$row | $wall | $((peak / 1024)) | ${result:--}"

  lp="$dir/out/shortest.lp"
  read -r cbc_wall _ _ < <(run_timed "$dir/cbc.out" "$dir/cbc.err" timeout "$limit" cbc "$lp" -solve -quit)
  cbc_result=$(awk '/^Objective value:/ {print $3}' "$dir/cbc.out")
  [ -n "$cbc_result" ] || cbc_result="no result"
  highs=$(node "$repo/bench/highs_solve.js" "$lp" "$limit")
  highs_wall=$(awk '{print $6}' <<<"$highs")
  highs_result="$(awk '{print $2, $4}' <<<"$highs")"
  read -r glpk_wall _ _ < <(run_timed "$dir/glpsol.out" "$dir/glpsol.err" \
    glpsol --lp "$lp" --tmlim "$glpk_limit" -o "$dir/glpsol.solution")
  glpk_result=$(grep -m1 -E '^(INTEGER OPTIMAL|TIME LIMIT|PROBLEM HAS NO)' "$dir/glpsol.out" || echo "see glpsol.out")

  ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f' 2>/dev/null || echo -; }
  row="$row | $cbc_wall s ($cbc_result) | $(ratio "$wall" "$cbc_wall") | $highs_wall s ($highs_result)"
  row="$row | $(ratio "$wall" "$highs_wall") | $glpk_wall s ($glpk_result) |"
  echo "$row" >>"$table"
done

cat "$table"
echo "files in $work_dir"
