#!/usr/bin/env bash
# Measures the CI budget on two cores (not run by CI): clones the committed HEAD twice into
# temporary folders and runs ./scripts/test.sh in each under `taskset -c 0,1`, first with empty
# caches (cold), then with the caches the first run left (warm). Prints both wall times, the five
# slowest translation units of the cold build and the five slowest tests of each run.
# The caches go to a temporary folder too, so the user's own are neither used nor changed;
# ZR_BUDGET_CORES picks other cores (default 0,1).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cores="${ZR_BUDGET_CORES:-0,1}"
top="$(mktemp -d "${TMPDIR:-/tmp}/zr-budget.XXXXXX")"
trap 'rm -rf "$top"' EXIT
unset CCACHE_DIR
export ZR_CACHE_DIR="$top/cache"

slowest_tests() {
  sed -nE 's/.*Test +#[0-9]+: ([^ ]+) \.+.* ([0-9.]+) sec$/\2 \1/p' "$1" | sort -rn | awk 'NR <= 5' |
    awk '{ printf "  %8.1f s  %s\n", $1, $2 }'
}

slowest_units() {
  # .ninja_log: start and end in milliseconds, then the output.
  awk -F'\t' '!/^#/ && $4 ~ /\.o$/ { printf "%.1f %s\n", ($2 - $1) / 1000, $4 }' "$1" | sort -rn | awk 'NR <= 5' |
    awk '{ printf "  %8.1f s  %s\n", $1, $2 }'
}

# Both runs build the same commit, so the warm one measures the caches, not the commits in between.
commit="$(git -C "$ZR_ROOT" rev-parse HEAD)"
declare -A wall verdict
for run in cold warm; do
  git clone -q "$ZR_ROOT" "$top/$run"
  git -C "$top/$run" checkout -q "$commit"
  if [ "$run" = warm ]; then CCACHE_DIR="$ZR_CACHE_DIR/ccache" ccache --zero-stats >/dev/null; fi
  start=$(date +%s)
  # A failing test still leaves a figure worth having: the time is printed with the verdict.
  verdict[$run]=passed
  if ! (cd "$top/$run" && taskset -c "$cores" ./scripts/test.sh) >"$top/$run.log" 2>&1; then
    verdict[$run]=FAILED
    grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Not Run)' "$top/$run.log" >&2 ||
      tail -40 "$top/$run.log" >&2
  fi
  wall[$run]=$(( $(date +%s) - start ))
  if ! grep -q 'tests passed, ' "$top/$run.log"; then
    tail -40 "$top/$run.log" >&2
    echo "ci-budget: the $run run did not reach its tests (log above)" >&2
    exit 1
  fi
  if [ "$run" = cold ]; then cp "$top/cold/build-test/.ninja_log" "$top/cold.ninja_log"; fi
  rm -rf "${top:?}/$run"
done

echo "Commit: $commit, cores: $cores"
for run in cold warm; do
  printf '%s run: %d min %02d s (tests %s)\n' "$run" $(( wall[$run] / 60 )) $(( wall[$run] % 60 )) "${verdict[$run]}"
done
CCACHE_DIR="$ZR_CACHE_DIR/ccache" ccache --print-stats | awk -F'\t' '
  $1 ~ /_cache_hit$/ { hit += $2 } $1 == "cache_miss" { miss = $2 }
  END { printf "Compiler cache in the warm run: %d hits, %d misses\n", hit, miss }'
echo "Slowest translation units (cold):"
slowest_units "$top/cold.ninja_log"
for run in cold warm; do
  echo "Slowest tests ($run):"
  slowest_tests "$top/$run.log"
done
