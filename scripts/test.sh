#!/usr/bin/env bash
# Installs what is missing, builds everything with ASan and UBSan and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
run_as_root bash "$ZR_ROOT/scripts/install-deps.sh"
build="$ZR_ROOT/build-test"
cmake -S "$ZR_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON -DZR_BUILD_BENCH=ON
cmake --build "$build" -j "$ZR_JOBS"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$ZR_ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$ZR_JOBS" --timeout 300
bash "$ZR_ROOT/scripts/fuzz.sh"
