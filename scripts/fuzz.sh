#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UBSan in
# build-fuzz and runs each for a bounded time (default 30 s; the first
# argument), two at a time, starting from the corpus in tests/fuzz/corpus.
# Fails on a finding; the input that caused it is kept in build-fuzz/findings.
# The mutations follow TOME_FUZZ_SEED (default 1), so that a run of the same
# code explores the same inputs and a red run can be repeated; 0 picks a
# random seed, for longer runs by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
seed=${TOME_FUZZ_SEED:-1}
build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DTOME_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz >/dev/null
mkdir -p "$build/findings" "$build/logs"

# New inputs go to a working corpus in the build directory; the checked-in
# seeds are only read.
run() {
    local name=$1
    mkdir -p "$build/corpus/$name"
    if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -seed="$seed" -max_len=4096 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
        "$build/corpus/$name" "$root/tests/fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1; then
        echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
            "$build/logs/$name.log" | grep -o '[0-9]*$') runs, nothing found"
    else
        echo "fuzz $name: FOUND A FAULT (log: $build/logs/$name.log)"
        # The report from its first line, with the stack, and the run's end.
        sed -n '/^==[0-9]*==ERROR\|^fuzz: \|deadly signal/,/^SUMMARY/p' "$build/logs/$name.log" |
            head -n 60
        tail -n 8 "$build/logs/$name.log"
        return 1
    fi
}

status=0
running=0
for source in "$root"/tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    if ((running == 2)); then
        wait -n || status=1
        running=$((running - 1))
    fi
    run "$name" &
    running=$((running + 1))
done
while ((running > 0)); do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
