#!/usr/bin/env bash
# Installs what is missing, builds (RelWithDebInfo, in build/) and runs
# every test. With --sanitize, builds and runs them under AddressSanitizer and
# UndefinedBehaviorSanitizer instead (in build-sanitize/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_deps.sh"
build="$root/build"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-sanitize"
  flags+=(-DSHORTEST_SANITIZE=ON)
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fi
cmake -S "$root" -B "$build" "${flags[@]}" -DSHORTEST_TESTS=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
