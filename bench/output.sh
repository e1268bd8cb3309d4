#!/usr/bin/env bash
# The output figures: the whole of the largest legal manuscript sent to a
# file and printed to a file, each beside cp of the same number of bytes.
# Builds its own optimised build directory (default: build-bench at the top
# of the repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-output >/dev/null
"$build/bench/tome-bench-output"
