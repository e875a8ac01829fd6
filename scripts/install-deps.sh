#!/usr/bin/env bash
# Installs what the build and the tests need and is missing; safe to run again.
# Runs as any user: sudo is used only for apt-get, and only when a package is missing.
# --list prints the Debian packages, one a line, and does nothing else.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

packages=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev libqt6opengl6-dev qt6-charts-dev libxkbcommon-dev
          nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core
          libmuparser-dev libliquid-dev libfuzzylite-dev clang libclang-rt-14-dev liblua5.4-dev
          coinor-libclp-dev zlib1g-dev libssl-dev libeigen3-dev qt6-translations-l10n openbox)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)"
missing=()
for p in "${packages[@]}"; do
  if ! grep -qx "$p install ok installed" <<<"$installed"; then missing+=("$p"); fi
done

lists_stale() {
  local newest
  newest=$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -printf '%T@\n' 2>/dev/null | sort -n | tail -1)
  [ -z "$newest" ] && return 0
  [ $(( $(date +%s) - ${newest%.*} )) -gt 86400 ]
}

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=()
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing Debian packages: ${missing[*]}" >&2
      echo "Install them as root: apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    SUDO=(sudo)
  fi
  if lists_stale; then "${SUDO[@]}" apt-get update -qq; fi
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# open62541 1.4 is not packaged for bookworm: take trixie's packages through a private apt
# configuration (the system's sources are never changed), unpack them once per recipe into the
# user's cache folder and link the clone's .deps/open62541 to that prefix.
suite=trixie
ua_packages=(libopen62541-1.4 libopen62541-1.4-dev libmbedcrypto16 libmbedx509-7 libmbedtls21)
recipe="$(printf '%s\n' "$suite" "${ua_packages[@]}" | sha256sum | cut -c1-12)"
shared="$ZR_CACHE_DIR/open62541-1.4-$recipe"
link="$ZR_ROOT/.deps/open62541"

unpack_prefix() {
  local work uri
  work="$(mktemp -d "$ZR_CACHE_DIR/.open62541-unpack.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs" "$work/prefix"
  uri=$(grep -hoE 'https?://[^ ]*debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null \
        | grep -v security | head -1 | tr -d ' ' || true)
  [ -n "$uri" ] || uri="http://deb.debian.org/debian"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${uri%/} $suite main" > "$work/sources.list"
  local opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
              -o Dir::State::status=/dev/null -o APT::Get::List-Cleanup=0 -o Debug::NoLocking=1)
  # As root apt drops to the _apt user, which cannot write a private folder: stay root then.
  if [ "$(id -u)" = 0 ]; then opts+=(-o APT::Sandbox::User=root); fi
  apt-get "${opts[@]}" update -qq
  (cd "$work/debs" && apt-get "${opts[@]}" download "${ua_packages[@]}")
  for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$work/prefix"; done
  # The marker is written last and the folder renamed into place whole: a partial unpack is never
  # taken for a complete one.
  touch "$work/prefix/.complete"
  rm -rf "$shared"
  mv -T "$work/prefix" "$shared"
  rm -rf "$work"
  trap - EXIT
}

# A complete prefix unpacked into the clone itself (the earlier layout) is kept as it is.
if [ -L "$link" ] || [ ! -f "$link/.complete" ]; then
  mkdir -p "$ZR_CACHE_DIR" "$ZR_ROOT/.deps"
  exec 9>"$ZR_CACHE_DIR/open62541.lock"
  flock 9
  if [ ! -f "$shared/.complete" ]; then unpack_prefix; fi
  if [ "$(readlink "$link" 2>/dev/null)" != "$shared" ]; then
    rm -rf "$link.new"
    ln -s "$shared" "$link.new"
    rm -rf "$link"
    mv -T "$link.new" "$link"
  fi
  exec 9>&-
fi
