#!/usr/bin/env bash
# Builds the start driver and runs it under Xvfb on a 1280 x 720 screen with a window manager, so
# that the windows have their title bars: the first start, a new scenario's save dialog at an
# application's close, a scenario loaded from another folder, the report after a load that lost a
# tune element, "Графики" with its chooser, and a page of it after its application was closed and
# after the same file was loaded and run again, saved into a folder:
# scripts/screenshot-start.sh [application.json] [folder] (build-test/start-shots by default).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
example="$(realpath "${1:-$ZR_ROOT/data/examples/stabilizer.json}")"
folder="$(realpath -m "${2:-$ZR_ROOT/build-test/start-shots}")"
build="$ZR_ROOT/build-test"
build_test_target start_screenshot
export ASAN_OPTIONS="detect_leaks=0"
# The window manager runs beside the driver and goes with the X server.
xvfb-run -a -s "-screen 0 1280x720x24" bash -c 'openbox & sleep 1; "$@"' _ \
  "$build/tests/ui_shot/start_screenshot" "$example" "$folder"
