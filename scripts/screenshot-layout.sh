#!/usr/bin/env bash
# Builds the layout driver and walks, under Xvfb on a 1280 x 720 screen, every page and dialog of an
# application, saving one named PNG per view into a folder:
# scripts/screenshot-layout.sh [application.json] [folder] (build-test/layout-shots by default).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
example="$(realpath "${1:-$ZR_ROOT/data/examples/stabilizer.json}")"
folder="$(realpath -m "${2:-$ZR_ROOT/build-test/layout-shots}")"
build="$ZR_ROOT/build-test"
build_test_target layout_screenshots
export ASAN_OPTIONS="detect_leaks=0"
xvfb-run -a -s "-screen 0 1280x720x24" "$build/tests/ui_shot/layout_screenshots" "$example" "$folder"
