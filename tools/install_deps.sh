#!/usr/bin/env bash
# Installs what building, testing and the demo need (Debian 12), only when something is missing.
set -euo pipefail

packages=(build-essential cmake g++ pkg-config firebird3.0-server-core firebird3.0-utils firebird-dev
          libfbclient2 qt6-base-dev libfmt-dev libssl-dev libgtest-dev googletest xvfb xauth ccache
          fonts-liberation)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
