# Shared by the scripts: the repository root, the number of parallel jobs and the caches.
ZR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZR_JOBS="${ZR_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The compiler cache and the open62541 prefix live outside the clone, so a fresh clone on the same
# machine reuses them. ZR_CACHE_DIR moves both; a CCACHE_DIR of the user's own wins for the compiler cache.
export ZR_CACHE_DIR="${ZR_CACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/morvane-zr}"
if [ -z "${CCACHE_DIR:-}" ]; then
  export CCACHE_DIR="$ZR_CACHE_DIR/ccache"
  if [ ! -f "$CCACHE_DIR/ccache.conf" ] && command -v ccache >/dev/null; then
    mkdir -p "$CCACHE_DIR"
    ccache --max-size 10G >/dev/null
  fi
fi
# Paths below the clone's root are hashed relative to it and the working directory is not hashed,
# so clones in different folders share hits (debug information then names the first clone's paths).
export CCACHE_BASEDIR="$ZR_ROOT"
export CCACHE_NOHASHDIR=1

# Configures the tests' build as test.sh does and builds one of its targets (a picture driver).
build_test_target() {
  cmake -S "$ZR_ROOT" -B "$ZR_ROOT/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON \
    -DZR_BUILD_BENCH=ON >/dev/null
  cmake --build "$ZR_ROOT/build-test" -j "$ZR_JOBS" --target "$1"
}
