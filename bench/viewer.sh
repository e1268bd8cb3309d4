#!/usr/bin/env bash
# The reader's figures beside less -R on the same text: start-up to the first
# full screen, bytes and time per key for 200 x Down and 50 x PgDn, peak
# resident memory and CPU while waiting for a key. Builds its own optimised
# build directory (default: build-bench at the top of the repository, or the
# first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-viewer >/dev/null
"$build/bench/tome-bench-viewer"
