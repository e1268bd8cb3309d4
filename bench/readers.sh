#!/usr/bin/env bash
# The other targets' readers beside the Linux one: sizes, and start-up under
# qemu-aarch64 and wine beside the native reader and less -R. Builds its own
# optimised build directory (default: build-bench at the top of the
# repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-readers >/dev/null
"$build/bench/tome-bench-readers"
