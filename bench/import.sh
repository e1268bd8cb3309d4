#!/usr/bin/env bash
# The imports' figures: a 200 KB Markdown document and tmux(1) as man renders
# it (a synthetic page of its size when tmux's page is not installed),
# imported and bound, beside md4c alone and `col -bx`, which strips the
# overstrike of the same page. Builds its own optimised build directory
# (default: build-bench at the top of the repository, or the first argument).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome-bench-import >/dev/null
page=""
if man -w tmux >/dev/null 2>&1; then
    page="$build/bench/tmux.man"
    MAN_KEEP_FORMATTING=1 MANWIDTH=76 man tmux 2>/dev/null >"$page"
fi
"$build/bench/tome-bench-import" $page
if [ -n "$page" ]; then
    echo "peer: col -bx on the same page"
    hyperfine --warmup 3 --runs 15 --style basic "col -bx <$page >/dev/null" 2>/dev/null |
        grep -E "Time|Range"
fi
