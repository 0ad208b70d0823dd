#!/usr/bin/env bash
# Builds the benchmark (Release) and runs it; arguments go to qx_bench unchanged:
#   bench/run_bench.sh [--scale N] [--seed S] [--folder DIR] [--source-cache DIR] [--digest] [--repeat N] [--server] [--help]
# The default scale gives about 1 000 000 source rows; --scale 625 about 250 000.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_BENCH_BUILD:-$root/build-release}"

"$root/tools/install_deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j2 --target qx_bench
exec "$build/bench/qx_bench" "$@"
