#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fuzzers need,
# when missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libboost-graph-dev coinor-libcbc-dev
          coinor-cbc glpk-utils libgtest-dev libbenchmark-dev python3
          libjemalloc-dev valgrind
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
