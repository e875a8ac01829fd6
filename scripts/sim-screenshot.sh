#!/usr/bin/env bash
# Builds the simulation page's screenshot driver, loads an application under Xvfb, runs 500 steps and
# saves pictures of "Управление" and "Тренды":
# scripts/sim-screenshot.sh [application.json] [control.png] [trends.png].
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
example="$(realpath "${1:-$ZR_ROOT/data/examples/stabilizer.json}")"
control="$(realpath -m "${2:-$ZR_ROOT/build-test/sim-control.png}")"
trends="$(realpath -m "${3:-$ZR_ROOT/build-test/sim-trends.png}")"
build="$ZR_ROOT/build-test"
build_test_target sim_screenshot
export ASAN_OPTIONS="detect_leaks=0"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/ui_shot/sim_screenshot" "$example" "$control" "$trends"
