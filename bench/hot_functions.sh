#!/usr/bin/env bash
# Writes src/reader/hot_functions.txt: the functions the reader runs in a
# typical session, which the reader's static link lays out first and side by
# side (see cmake/programs.cmake). The kernel maps a program's code in blocks
# of 64 KB or more around each page it runs, so the fewer blocks the code
# that runs spans, the less memory the reader holds. The functions a key runs
# come first, packed together, so that the few pages of code a key needs
# stay in the caches between keys: first those of a Down on a manual of
# prose in the standard form, then those of three sessions that only scroll
# and page, each counted from its first screen on. Then four sessions under
# callgrind: the built-in guide (the standard form) at 80 columns, the
# README imported (flowing text) at 200 columns, a manual in many scripts
# and a manual too large for the standard form; each opens a section, scrolls, pages, goes to the end and back,
# searches, opens the menu and sends the whole manual to a file. Beside
# each string function of the C library come the variants this processor
# takes, which valgrind's processor does not offer. Needs valgrind and gdb;
# run it again when the reader's code has changed much.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOME_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tome tome-bind >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tome-bind" --reader "$build/reader/tome-unbound" "$root/README.md" \
    -o "$work/flowing" >/dev/null
"$build/tome-bind" --reader "$build/reader/tome-unbound" \
    "$root/tests/web/fixtures/mixed-scripts.txt" -o "$work/scripts" >/dev/null
# A manual too large for the standard form: 2 MB of prose, a section every
# 1000 lines, whose walks (the end, a search through all of it, the whole
# manual sent) give pages back as they go.
awk 'BEGIN {
    print "@title A large manual"
    for (i = 0; i < 30000; ++i) {
        if (i % 1000 == 0) print "@section Part " i / 1000 + 1
        printf "Line %d of the large manual, words enough to fill a row of the text.\n", i
    } }' >"$work/large.src"
"$build/tome-bind" --reader "$build/reader/tome-unbound" "$work/large.src" \
    -o "$work/large" >/dev/null

# The keys of a session, each after a pause long enough for the reader under
# callgrind to have drawn the last.
keys() {
    local pause=0.4
    k() { printf '%b' "$1"; sleep "${2:-$pause}"; }
    sleep 8
    k '\r' 2
    for _ in $(seq 20); do k '\033[B' 0.2; done
    for _ in $(seq 4); do k '\033[6~'; done
    k '\033[A'; k '\033[5~'; k '\033[F' 2; k '\033[H' 2
    k 'f'; k 'qqzx'; k '\r'; k 'g' 4
    k 'm' 2; k '\033[B'; k '\033' 2
    k 't'; k 'w'; k "$work/sent.txt\\r" 3
    k '\033' 2; k '\033' 2; k 'q' 2; k 'y' 3
}

session() {  # number program columns
    keys | script -q -c "stty rows 25 cols $3; TERM=xterm-256color valgrind --tool=callgrind \
        --demangle=no --callgrind-out-file=$work/calls.$1 $2" /dev/null >/dev/null 2>&1 || true
}

# A manual of prose in the standard form, as bench/viewer.sh binds it: the
# functions of its Down come first of all, so that a Down's code spans as
# few pages as it can.
(echo "@title Bench prose"; sed 's/{/{{/g; s/^@/@@/' "$root/bench/prose/xz-utils-docs.txt") \
    >"$work/prose.src"
"$build/tome-bind" --reader "$build/reader/tome-unbound" "$work/prose.src" -o "$work/prose" \
    >/dev/null

down_keys() {
    local pause=0.2
    k() { printf '%b' "$1"; sleep "${2:-$pause}"; }
    sleep 8
    callgrind_control --instr=on >/dev/null 2>&1 || true
    sleep 1
    for _ in $(seq 30); do k '\033[B'; done
    k '\033' 2; k 'q' 2; k 'y' 3
}

# The keys' sessions: counted from their first screen, only moves.
key_keys() {
    local pause=0.2
    k() { printf '%b' "$1"; sleep "${2:-$pause}"; }
    sleep 8
    k '\r' 2
    callgrind_control --instr=on >/dev/null 2>&1 || true
    sleep 1
    for _ in $(seq 30); do k '\033[B'; done
    for _ in $(seq 8); do k '\033[6~'; done
    for _ in $(seq 10); do k '\033[A'; done
    for _ in $(seq 4); do k '\033[5~'; done
    k '\033' 2; k 'q' 2; k 'y' 3
}

key_session() {  # number program columns [keys]
    "${4:-key_keys}" | script -q -c "stty rows 25 cols $3; TERM=xterm-256color valgrind --tool=callgrind \
        --demangle=no --instr-atstart=no --callgrind-out-file=$work/keys.$1 $2" /dev/null \
        >/dev/null 2>&1 || true
}

key_session 0 "$work/prose" 80 down_keys
key_session 1 "$build/tome" 80
key_session 2 "$work/flowing" 200
key_session 3 "$work/scripts" 80

session 1 "$build/tome" 80
session 2 "$work/flowing" 200
session 3 "$work/scripts" 80
session 4 "$work/large" 80

# The string functions' variants the C library of the reader picks on this
# processor, read from the reader's table of them once it has started.
irelative=$(readelf -rW "$build/tome" | awk '/IRELATIVE/ { printf " -ex \"x/a 0x%s\"", $1 }')
eval gdb -batch -ex "'break main'" -ex "'run --version'" "$irelative" "$build/tome" 2>/dev/null |
    grep -oE '<__[a-z0-9_]+' | tr -d '<' | sort -u >"$work/variants"

# Each function that ran, named as the linker knows it: those of the prose
# manual's Down first, then those of the other keys, each the busiest first,
# then the others in the order the sessions first met them, a string
# function's variants beside it (memcpy's are memmove's).
out="$root/src/reader/hot_functions.txt"
{
    echo "# The functions the reader runs in a typical session, written by bench/hot_functions.sh."
    {
        # The keys' functions by the work they do, the busiest first.
        for keys in "$work"/keys.[0123]; do
            callgrind_annotate --threshold=100 "$keys" |
                sed -nE 's/^ *[0-9,]+ +\([^)]*\) +[^ :]*:([^ ]+) .*$/\1/p'
        done
        cat "$work"/calls.[1234] | sed -nE 's/^c?fn=\([0-9]+\) (.+)$/\1/p'
    } | grep -v '^0x' |
        awk -v variants="$work/variants" '
            BEGIN { while ((getline name <variants) > 0) { base = name; sub(/_(sse|ssse|avx|evex).*/, "", base); picked[base] = picked[base] " " name } }
            function put(name) { if (!seen[name]++) print name }
            { put($0); base = $0; sub(/_(sse|ssse|avx|evex).*/, "", base)
              if (base == "__memcpy") base = "__memmove"
              if (base != $0 && base in picked) { n = split(picked[base], names, " "); for (i = 1; i <= n; ++i) put(names[i]) } }'
} >"$out"
echo "$(($(wc -l <"$out") - 1)) functions written to src/reader/hot_functions.txt"
