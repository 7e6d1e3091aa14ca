#!/usr/bin/env bash
# Installs what is missing, builds the program (Release, in build-release/,
# apart from the tests' build/ so that neither rebuilds the other) and runs
# it on the bundled example network.
# Usage: scripts/run_example.sh [output directory]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
out="${1:-example-output}"
"$root/scripts/install_deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSHORTEST_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target shortest
mkdir -p "$out"
"$build/shortest" "$root/examples/yeast/" "${out%/}/"
echo "outputs written to ${out%/}/: initial_graph.txt shortest.lp solution_graph.txt" >&2
