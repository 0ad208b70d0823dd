#!/usr/bin/env bash
# Installs what building, testing and the demo need (Debian 12), only when something is missing.
# firebird3.0-server gives the tests and the benchmark the server binary they run privately on a
# port of their own; the machine's own Firebird service is never started by this script.
set -euo pipefail

packages=(build-essential cmake g++ pkg-config firebird3.0-server-core firebird3.0-server firebird3.0-utils firebird-dev
          libfbclient2 qt6-base-dev libfmt-dev libssl-dev libgtest-dev googletest xvfb xauth ccache
          fonts-liberation)
# The Windows programs: mingw-w64 cross compilers, and for their tests wine (32-bit programs need
# wine32 of the i386 architecture), winegcc for the test-only client library of each arch (its Wine
# libraries: libwine-dev of both), locales for a Russian code page under wine, and wine's own fonts, so
# that the window is drawn in "MS Sans Serif" as on Windows.
packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386 wine64-tools libwine-dev:i386
           libwine-dev:amd64 gcc-multilib zip xdotool imagemagick locales fonts-wine)
# Debian's i386 client and engine behind the test-only client library, installed apart: their
# libib-util:i386 and the amd64 one share one file. Never firebird3.0-utils:i386: apt would remove the
# amd64 server and utils (isql, gbak) for it, which the Linux tests need.
i386_firebird=(libfbclient2:i386 firebird3.0-server-core:i386)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_i386_firebird=()
for p in "${i386_firebird[@]}"; do
  installed "$p" || missing_i386_firebird+=("$p")
done
if [ ${#missing[@]} -eq 0 ] && [ ${#missing_i386_firebird[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]} ${missing_i386_firebird[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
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
# --no-remove: apt stops rather than remove anything (the amd64 Firebird packages above all).
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get install -y --no-install-recommends --no-remove "${missing[@]}"
fi
if [ ${#missing_i386_firebird[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get install -y --no-install-recommends --no-remove -o Dpkg::Options::=--force-overwrite \
    "${missing_i386_firebird[@]}"
fi
remove_policy
trap - EXIT

# The Linux tests' server and tools must have survived the i386 packages.
for p in firebird3.0-server firebird3.0-utils; do
  if ! installed "$p:$(dpkg --print-architecture)"; then
    echo "install_deps.sh: пакет $p удалён; верните его: apt-get install $p" >&2
    exit 1
  fi
done

# Should a service have started all the same, stop it and keep it from starting at boot.
if command -v systemctl > /dev/null && systemctl is-active --quiet firebird3.0 2>/dev/null; then
  "${sudo[@]}" systemctl disable --now firebird3.0 || true
fi
if [ -x /etc/init.d/firebird3.0 ] && /etc/init.d/firebird3.0 status > /dev/null 2>&1; then
  "${sudo[@]}" /etc/init.d/firebird3.0 stop || true
fi
