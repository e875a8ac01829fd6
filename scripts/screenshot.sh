#!/usr/bin/env bash
# Builds the screenshot driver, loads an application into the main window under Xvfb, starts a run
# and saves a picture: scripts/screenshot.sh [application.json] [picture.png].
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# scripts/screenshot.sh --integration [application.json]: the servers, links and watchdog pages,
# saved as PNGs into build-test/screenshots/.
if [ "${1:-}" = "--integration" ]; then
  example="$(realpath "${2:-$ZR_ROOT/data/examples/stabilizer.json}")"
  build="$ZR_ROOT/build-test"
  build_test_target ui_integration_screenshot
  export ASAN_OPTIONS="detect_leaks=0"
  # The loopback OPC UA link opens the library from the prefix.
  export LD_LIBRARY_PATH="$ZR_ROOT/.deps/open62541/usr/lib/x86_64-linux-gnu"
  xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/ui_shot/ui_integration_screenshot" "$example" \
    "$build/screenshots"
  exit 0
fi
example="$(realpath "${1:-$ZR_ROOT/data/examples/stabilizer.json}")"
picture="$(realpath -m "${2:-$ZR_ROOT/build-test/screenshot.png}")"
build="$ZR_ROOT/build-test"
build_test_target ui_screenshot
export ASAN_OPTIONS="detect_leaks=0"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/tests/ui_shot/ui_screenshot" "$example" "$picture"
