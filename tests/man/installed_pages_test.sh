#!/bin/sh
# The man pages installed here bind from their source as installed (packed
# roff, rendered by man at bind time): a sample spread evenly over man1,
# each bound into a reader that is then removed. bench/survey.sh binds them
# all.
# Usage: installed_pages_test.sh TOME-BIND [SAMPLE]
set -eu
bind=$1
sample=${2:-24}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
man1=$(man -w | tr ':' '\n' | while read -r top; do
    [ -d "$top/man1" ] && echo "$top/man1"
done | head -n 1)
[ -n "$man1" ] || { echo "no man1 folder here"; exit 77; }
ls "$man1" >"$dir/pages"
count=$(wc -l <"$dir/pages")
step=$(( (count + sample - 1) / sample ))
status=0
for page in $(awk -v step="$step" '(NR - 1) % step == 0' "$dir/pages"); do
    if ! "$bind" --from man "$man1/$page" -o "$dir/reader" >/dev/null 2>"$dir/err"; then
        echo "$man1/$page:"
        grep -v ': warning: ' "$dir/err" | head -n 3
        status=1
    fi
    rm -f "$dir/reader"
done
exit $status
