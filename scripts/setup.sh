#!/usr/bin/env bash
# Installs the Debian packages Velmo needs (only those missing), then configures and builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
# Safe to run again: with everything present it only rebuilds what changed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true

packages=(
  g++ cmake ninja-build pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
  nettle-dev libssh-dev libssl-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-websockets-dev libgl-dev libxkbcommon-dev
  qt6-translations-l10n
  qtkeychain-qt6-dev libsecret-1-0 dbus gnome-keyring
  fonts-arphic-uming fonts-wqy-zenhei
  xvfb xauth xdotool xclip
  libnss-wrapper
  xdg-utils desktop-file-utils shared-mime-info dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
