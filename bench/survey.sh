#!/usr/bin/env bash
# The survey of the imports: every man1 page of this machine (from its
# installed source, which tome-bind renders through man for the reader's
# width) and every Markdown file under /usr/share/doc,
# each bound into a reader. It tells how many bind, how many fail only
# because the document is larger than a manuscript holds, how many fail
# otherwise (with their first message), the characters folded and replaced,
# and the slowest binds.
#
#   bench/survey.sh [BUILD] [--every N] [--jobs J]
#
# BUILD is an optimised build directory (default: build-bench at the top of
# the repository); --every N takes every Nth man page only (default 1: all
# of them, which takes the better part of an hour on two cores); --jobs J
# binds J documents at a time (default 2). The table of every document is
# left in BUILD/survey/results.tsv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
every=1
jobs=2
while [ $# -gt 0 ]; do
    case $1 in
        --every) every=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        *) build=$1; shift ;;
    esac
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target tome tome-bind >/dev/null
out=$build/survey
rm -rf "$out"
mkdir -p "$out/work"

# The documents: the kind ("man" or "markdown") and the path, each ended by
# a zero byte.
list=$out/documents
: >"$list"
for dir in $(man -w | tr ':' ' '); do
    [ -d "$dir/man1" ] || continue
    find "$dir/man1" -maxdepth 1 \( -type f -o -type l \) -print0 | sort -z |
        awk -v RS='\0' -v ORS='\0' -v every="$every" '(NR - 1) % every == 0 { print "man"; print }' \
            >>"$list"
done
find /usr/share/doc \( -name '*.md' -o -name '*.md.gz' -o -name '*.markdown' \) -print0 |
    sort -z | awk -v RS='\0' -v ORS='\0' '{ print "markdown"; print }' >>"$list"

# Binds one document and prints: kind, name, result (bound, too-large or
# error), folded, replaced, seconds, first message.
bind_one() {
    local kind=$1 path=$2 work=$SURVEY_WORK bind=$SURVEY_BIND
    local tmp
    tmp=$(mktemp -d "$work/one.XXXXXX")
    local source=$tmp/source
    if [ "$kind" = man ]; then
        # The page's installed source: tome-bind renders it through man.
        source=$path
        set -- --from man
    else
        local name
        name=$(basename "$path" .gz)
        source=$tmp/$name
        case $path in
            *.gz) zcat "$path" >"$source" 2>/dev/null || true ;;
            *) cat "$path" >"$source" ;;
        esac
        set -- --from markdown
    fi
    local start end code=0
    start=$(date +%s.%N)
    "$bind" "$@" "$source" -o "$tmp/reader" >"$tmp/out" 2>"$tmp/err" || code=$?
    end=$(date +%s.%N)
    local result=bound first=""
    if [ "$code" != 0 ]; then
        first=$(grep -v ': warning: ' "$tmp/err" | head -1 | sed "s|$tmp/||g" | tr '\t' ' ')
        if grep -v ': warning: ' "$tmp/err" |
            grep -qE 'the text stream is full|more than [0-9]+ (lines|sections|section)'; then
            result=too-large
        else
            result=error
        fi
    fi
    local folded replaced
    folded=$(grep -oE '[0-9]+ characters folded' "$tmp/out" | grep -oE '^[0-9]+' || echo 0)
    replaced=$(grep -oE '[0-9]+ replaced' "$tmp/out" | grep -oE '^[0-9]+' || echo 0)
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$path" "$result" "$folded" "$replaced" \
        "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')" "$first"
    rm -rf "$tmp"
}
export -f bind_one

results=$out/results.tsv
export SURVEY_WORK=$out/work SURVEY_BIND=$build/tome-bind
xargs -0 -n 2 -P "$jobs" bash -c 'bind_one "$1" "$2"' _ <"$list" >"$results" 2>/dev/null || true
sort -o "$results" "$results"

summary() {
    local kind=$1
    awk -F'\t' -v kind="$kind" '
        $1 == kind {
            n++; r[$3]++; folded += $4; replaced += $5
            if ($6 > slowest) { slowest = $6; which = $2 }
        }
        END {
            printf "%s: %d documents, %d bound, %d too large for one manuscript, %d with an error\n",
                kind, n, r["bound"], r["too-large"], r["error"]
            printf "  characters folded %d, replaced %d; slowest bind %.3f s (%s)\n",
                folded, replaced, slowest, which
        }' "$results"
}
echo "survey of the imports (every ${every} man page; results in $results)"
summary man
summary markdown
echo "errors other than size, by first message:"
awk -F'\t' '$3 == "error" { print "  " $2 ": " $7 }' "$results" | head -40
