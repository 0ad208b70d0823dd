#!/usr/bin/env bash
# Builds the converter, prepares the demo folder (an old database with sample data in demo/1 and a
# fresh new database in demo/2) and opens the window there.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install_deps.sh
cmake -S . -B build
# Only what the demo needs: the window, the console runner (no display) and the demo maker.
# ./run_tests.sh builds the rest.
cmake --build build -j2 --target qx_conv19_20 qx_conv19_20_cli qx_make_demo

if [ ! -x build/tools/qx_make_demo ]; then
  echo "build/tools/qx_make_demo is not built yet; the demo folder cannot be made." >&2
  exit 1
fi
# A converted target is refused by the next run, so every demo starts from a fresh one.
rm -f demo/2/QX.GDB
build/tools/qx_make_demo demo

cd demo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the console runner on demo/ instead of the window." >&2
  exec ../build/shell/qx_conv19_20_cli
fi
exec ../build/shell/qx_conv19_20
