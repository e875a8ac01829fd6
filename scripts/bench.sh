#!/usr/bin/env bash
# Builds Release and runs the benchmarks (not part of CI).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ZR_ROOT/scripts/install-deps.sh"
cmake -S "$ZR_ROOT" -B "$ZR_ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_BUILD_BENCH=ON -DZR_BUILD_TESTS=OFF -DZR_BUILD_GUI=OFF
cmake --build "$ZR_ROOT/build-bench" -j "$ZR_JOBS" --target zr_bench
"$ZR_ROOT/build-bench/bench/zr_bench" "$@"
