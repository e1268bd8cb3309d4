#!/usr/bin/env bash
# Manuals of any size beside less -R on the same text: start-up on 10 MB and
# on 100 KB, End, a search that finds nothing, peak resident memory after End,
# and the bind time of 1, 3 and 10 MB. Builds its own optimised build
# directory (default: build-bench at the top of the repository, or the first
# argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-large >/dev/null
"$build/bench/tome-bench-large"
