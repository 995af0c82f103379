#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
#   scripts/fuzz.sh               list the targets
#   scripts/fuzz.sh NAME [SECS]   fuzz fuzz_NAME for SECS seconds (default 120)
set -euo pipefail
cd "$(dirname "$0")/.."
QV_WITH_FUZZ=1 ./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_BUILD_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
if [ $# -eq 0 ]; then
    ls fuzz/*.cpp | sed 's#fuzz/\(.*\)\.cpp#\1#'
    exit 0
fi
cmake --build build-fuzz -j "$(nproc)" --target "fuzz_$1"
corpus="build-fuzz/corpus/$1"
mkdir -p "$corpus"
seeds="fuzz/seeds/$1"
[ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
"build-fuzz/fuzz/fuzz_$1" -max_total_time="${2:-120}" -rss_limit_mb=2048 -max_len=65536 "$corpus"
