#!/usr/bin/env bash
# The platform figures: CPU while a program waits for a key, and the bytes
# written to the terminal for a screen of text, a new page, one changed row
# and a one-line move, beside less. Builds its own optimised build directory
# (default: build-bench at the top of the repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-platform tome-bench-screen >/dev/null
"$build/bench/tome-bench-platform"
