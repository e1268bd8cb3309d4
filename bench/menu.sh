#!/usr/bin/env bash
# The menu filter's figure: the time and CPU of a keystroke on the filter line
# of a manual of 10,000 sections. Builds its own optimised build directory
# (default: build-bench at the top of the repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-menu >/dev/null
"$build/bench/tome-bench-menu"
