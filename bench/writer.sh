#!/usr/bin/env bash
# The writer's figures: the coding ratio of English prose that the phrase
# table was not derived from (optimal and greedy parse), and the time to bind
# the largest legal manuscript. Builds its own optimised build directory
# (default: build-bench at the top of the repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-writer >/dev/null
"$build/bench/tome-bench-writer"
