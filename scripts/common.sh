# Shared by the scripts: the repository root and the number of parallel jobs.
ZR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZR_JOBS="$(nproc 2>/dev/null || echo 2)"
export CCACHE_DIR="${CCACHE_DIR:-$ZR_ROOT/.ccache}"
export CCACHE_BASEDIR="$ZR_ROOT"
run_as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
