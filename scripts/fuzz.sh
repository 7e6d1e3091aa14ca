#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), seeds them from the input directories of the
# test fixtures and runs each for a bounded time, all three at once. Fails on
# any finding; the input that caused it is kept as <work>/<harness>-crash-*
# (or -timeout-*, -oom-*, -leak-*).
#
#   scripts/fuzz.sh [SECONDS]     seconds per harness, default 60
#
# BUILD_DIR (default build-fuzz/ in the repository) and WORK_DIR (default
# <build>/fuzz-work) may be set; a corpus kept in WORK_DIR grows from run to run.
set -euo pipefail
seconds=${1:-60}
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${BUILD_DIR:-$root/build-fuzz}
work=${WORK_DIR:-$build/fuzz-work}
harnesses=(input_directory_fuzzer lp_names_fuzzer dot_labels_fuzzer)

"$root/scripts/install_deps.sh"
mkdir -p "$work"
{
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSHORTEST_FUZZ=ON -DSHORTEST_TESTS=OFF &&
    cmake --build "$build" -j4 --target "${harnesses[@]}"
} >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

# Seeds: each fixture's input directory joined into one input (the files
# in the harness's order, separated by 0x1e), and its names.txt alone.
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus"
python3 - "$root/tests/data" "$work/seeds" <<'PY'
import os, sys
data, seeds = sys.argv[1], sys.argv[2]
files = ["names.txt", "test", "directed", "undirected", "ko"]
for harness in ("input_directory_fuzzer", "dot_labels_fuzzer", "lp_names_fuzzer"):
    os.makedirs(os.path.join(seeds, harness), exist_ok=True)
def content(path):
    return open(path, "rb").read() if os.path.isfile(path) else b""
for case in sorted(os.listdir(data)):
    directory = os.path.join(data, case, "input")
    if not os.path.isdir(directory):
        continue
    parts = [content(os.path.join(directory, name)) for name in files]
    open(os.path.join(seeds, "input_directory_fuzzer", case), "wb").write(b"\x1e".join(parts))
    open(os.path.join(seeds, "dot_labels_fuzzer", case), "wb").write(parts[0])
    open(os.path.join(seeds, "lp_names_fuzzer", case), "wb").write(b"".join(parts))
PY

# The harnesses write their scratch files into TMPDIR: memory, not disk.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/shortest-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

declare -A options=(
  [input_directory_fuzzer]="-max_len=8192 -dict=$root/fuzz/input_directory.dict"
  [lp_names_fuzzer]="-max_len=2048 -len_control=0"
  [dot_labels_fuzzer]="-max_len=4096 -dict=$root/fuzz/input_directory.dict"
)
pids=()
for harness in "${harnesses[@]}"; do
  mkdir -p "$work/corpus/$harness"
  # shellcheck disable=SC2086
  "$build/fuzz/$harness" ${options[$harness]} -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/$harness-" \
    "$work/corpus/$harness" "$work/seeds/$harness" >"$work/$harness.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!harnesses[@]}"; do
  harness=${harnesses[$i]}
  if wait "${pids[$i]}"; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$work/$harness.log")
    echo "fuzz: $harness: no finding in $runs runs (${seconds} s)"
  else
    failed=1
    echo "fuzz: $harness FAILED; its log, $work/$harness.log, ends:"
    tail -n 40 "$work/$harness.log"
    ls "$work/$harness"-* 2>/dev/null || true
  fi
done
exit "$failed"
