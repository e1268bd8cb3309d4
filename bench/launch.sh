#!/usr/bin/env bash
# The launching figures: the time from X to the child's start and from the
# child's end to the redrawn page, run directly, swapped to a file and to
# emulated expanded memory, and the reader's resident memory while the child
# runs beside before; less's shell escape beside them. Builds its own
# optimised build directory (default: build-bench at the top of the
# repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-launch >/dev/null
"$build/bench/tome-bench-launch"
