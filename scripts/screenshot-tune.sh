#!/usr/bin/env bash
# Builds the tune-page driver and saves, under Xvfb, the "Объект" tab of a 5 x 8 tune and the script
# page after a check: scripts/screenshot-tune.sh [tune.png] [script.png].
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
tune="$(realpath -m "${1:-$ZR_ROOT/build-test/screenshot-tune.png}")"
script="$(realpath -m "${2:-$ZR_ROOT/build-test/screenshot-script.png}")"
build="$ZR_ROOT/build-test"
build_test_target tune_screenshot
export ASAN_OPTIONS="detect_leaks=0"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/ui_shot/tune_screenshot" "$tune" "$script"
