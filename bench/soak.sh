#!/usr/bin/env bash
# The headless soak: a million random keys (or the second argument) against
# the built-in guide and a large manuscript, every invariant checked after
# every key; keys per second and peak memory. Builds its own optimised build
# directory (default: build-bench at the top of the repository, or the first
# argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-soak >/dev/null
"$build/bench/tome-bench-soak" ${2:+"$2"}
