#!/usr/bin/env bash
# Installs what the build and the tests need and is missing; safe to run again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

packages=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev libqt6opengl6-dev qt6-charts-dev libxkbcommon-dev
          nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
          libmuparser-dev libliquid-dev libfuzzylite-dev clang libclang-rt-14-dev liblua5.4-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

lists_stale() {
  local newest
  newest=$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -printf '%T@\n' 2>/dev/null | sort -n | tail -1)
  [ -z "$newest" ] && return 0
  [ $(( $(date +%s) - ${newest%.*} )) -gt 86400 ]
}

if [ ${#missing[@]} -gt 0 ]; then
  if lists_stale; then $SUDO apt-get update -qq; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# open62541 1.4 is not packaged for bookworm: take trixie's packages into a project-local
# prefix through a private apt configuration; the system's sources are never changed.
prefix="$here/.deps/open62541"
if [ ! -f "$prefix/.complete" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
  uri=$(grep -hoE 'https?://[^ ]*debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null \
        | grep -v security | head -1 | tr -d ' ' || true)
  [ -n "$uri" ] || uri="http://deb.debian.org/debian"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${uri%/} trixie main" > "$work/sources.list"
  opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
        -o Dir::State::status=/dev/null -o APT::Get::List-Cleanup=0 -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update -qq
  (cd "$work/debs" && apt-get "${opts[@]}" download \
      libopen62541-1.4 libopen62541-1.4-dev libmbedcrypto16 libmbedx509-7 libmbedtls21)
  rm -rf "$prefix"
  mkdir -p "$prefix"
  for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$prefix"; done
  touch "$prefix/.complete"
fi
