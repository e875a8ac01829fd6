#!/usr/bin/env bash
# Builds the screenshot driver, loads an application into the main window under Xvfb, starts a run
# and saves a picture: scripts/screenshot.sh [application.json] [picture.png].
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
example="$(realpath "${1:-$ZR_ROOT/data/examples/stabilizer.json}")"
picture="$(realpath -m "${2:-$ZR_ROOT/build-test/screenshot.png}")"
build="$ZR_ROOT/build-test"
cmake -S "$ZR_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON -DZR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$ZR_JOBS" --target ui_screenshot
export ASAN_OPTIONS="detect_leaks=0"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/ui_shot/ui_screenshot" "$example" "$picture"
