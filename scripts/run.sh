#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it with data/ beside it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ZR_ROOT/scripts/install-deps.sh"
cmake -S "$ZR_ROOT" -B "$ZR_ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_BUILD_TESTS=OFF
cmake --build "$ZR_ROOT/build-release" -j "$ZR_JOBS" --target morvane-zr
cd "$ZR_ROOT/build-release"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a ./morvane-zr "$@"
fi
exec ./morvane-zr "$@"
