#!/usr/bin/env bash
# Installs what building, testing and the demo need (Debian 12), only when something is missing.
# firebird3.0-server gives the tests and the benchmark the server binary they run privately on a
# port of their own; the machine's own Firebird service is never started by this script.
set -euo pipefail

packages=(build-essential cmake g++ pkg-config firebird3.0-server-core firebird3.0-server firebird3.0-utils firebird-dev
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

# Keep the package scripts from starting the system service (it would listen on 3050): a
# policy-rc.d that refuses every start for the length of the install, unless one is there already.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" > /dev/null
  "${sudo[@]}" chmod 755 "$policy"
  own_policy=1
fi
remove_policy() { if [ "$own_policy" -eq 1 ]; then "${sudo[@]}" rm -f "$policy"; fi; }
trap remove_policy EXIT
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
remove_policy
trap - EXIT

# Should a service have started all the same, stop it and keep it from starting at boot.
if command -v systemctl > /dev/null && systemctl is-active --quiet firebird3.0 2>/dev/null; then
  "${sudo[@]}" systemctl disable --now firebird3.0 || true
fi
if [ -x /etc/init.d/firebird3.0 ] && /etc/init.d/firebird3.0 status > /dev/null 2>&1; then
  "${sudo[@]}" /etc/init.d/firebird3.0 stop || true
fi
