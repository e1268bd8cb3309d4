#!/usr/bin/env bash
# Flowing text beside less -R on the same text: a 10 MB manual whose
# paragraphs flow, its start-up at 80 and 200 columns, the redraw after a
# resize from 80 to 200 columns and back, End, and the CPU per key for Down
# and PgDn at 200 columns. Builds its own optimised build directory
# (default: build-bench at the top of the repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-flow >/dev/null
"$build/bench/tome-bench-flow"
