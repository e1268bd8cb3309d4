#!/usr/bin/env bash
# The web page's figures (see web_page_bench.js): page size beside the plain
# text, and the time to the first drawn screen in headless chromium beside
# the same text as a .txt file. Builds its own optimised build directory
# (default: build-bench at the top of the repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome >/dev/null
node "$root/bench/web_page_bench.js" --bind "$build/tome-bind" --guide "$build/tome" \
    --prose "$root/bench/prose/xz-utils-docs.txt"
