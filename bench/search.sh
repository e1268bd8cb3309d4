#!/usr/bin/env bash
# The search figures: a search of the whole of the largest legal manuscript
# that finds nothing, and one that finds its text on the last line, through a
# pseudo-terminal beside less, and the scan alone in process. Builds its own
# optimised build directory (default: build-bench at the top of the
# repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-search >/dev/null
"$build/bench/tome-bench-search"
