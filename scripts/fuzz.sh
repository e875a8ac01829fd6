#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own folder and runs each about a minute
# (ZR_FUZZ_SECONDS) from its committed seeds. Any finding fails the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$ZR_ROOT/build-fuzz"
seconds="${ZR_FUZZ_SECONDS:-60}"
# A fixed seed makes a run repeatable: a slower machine explores a prefix of the same inputs.
seed="${ZR_FUZZ_SEED:-1}"
# So do a fixed address layout (addresses feed the coverage, UBSan's vptr cache among them, and
# would make it differ in every process) and no corpus rereading, which libFuzzer times by the clock.
fixed=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed=(setarch "$(uname -m)" -R)
else
  echo "fuzz.sh: address randomisation cannot be turned off here; runs may explore differently" >&2
fi
cmake -S "$ZR_ROOT/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j "$ZR_JOBS"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
for seeds in "$ZR_ROOT"/fuzz/seeds/*/; do
  name="$(basename "$seeds")"
  # libFuzzer writes new inputs into its first folder: a temporary one, so the seeds stay as committed.
  mkdir -p "$corpus/$name"
  # A target's own options (fuzz/NAME.options, one line) come last and win.
  options=()
  [ -f "$ZR_ROOT/fuzz/$name.options" ] && read -r -a options <"$ZR_ROOT/fuzz/$name.options"
  "${fixed[@]}" "$build/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=9000 -rss_limit_mb=4096 -seed="$seed" -reload=0 \
    -artifact_prefix="$build/" -dict="$ZR_ROOT/fuzz/$name.dict" "${options[@]}" "$corpus/$name" "$seeds"
done
