#!/usr/bin/env bash
# Builds everything and runs every test (the window's on Qt's offscreen platform).
set -euo pipefail
cd "$(dirname "$0")"

./tools/install_deps.sh
cmake -S . -B build
cmake --build build -j2
cd build
QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure
