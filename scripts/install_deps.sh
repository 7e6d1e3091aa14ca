#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the fuzzers and CI
# need, when missing: the one list of them (.ci/run installs through it).
# Runs apt-get as root, or through sudo otherwise, without asking.
set -euo pipefail
packages=(build-essential cmake pkg-config libboost-graph-dev coinor-libcbc-dev
          coinor-cbc glpk-utils libgtest-dev libbenchmark-dev python3
          ca-certificates libjemalloc-dev valgrind graphviz
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
