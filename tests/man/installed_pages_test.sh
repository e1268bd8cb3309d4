#!/bin/sh
# The man pages installed here bind from their source as installed (packed
# roff, rendered by man at bind time): a sample spread evenly over every
# man1 folder on man's path, each bound into a reader that is then removed.
# bench/survey.sh binds them all.
# Usage: installed_pages_test.sh TOME-BIND [SAMPLE]
set -eu
bind=$1
sample=${2:-24}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for top in $(man -w | tr ':' ' '); do
    [ -d "$top/man1" ] && find "$top/man1" -maxdepth 1 \( -type f -o -type l \)
done | sort >"$dir/pages"
count=$(wc -l <"$dir/pages")
[ "$count" -gt 0 ] || { echo "no man1 pages here"; exit 77; }
step=$(( (count + sample - 1) / sample ))
status=0
for page in $(awk -v step="$step" '(NR - 1) % step == 0' "$dir/pages"); do
    if ! "$bind" --from man "$page" -o "$dir/reader" >/dev/null 2>"$dir/err"; then
        echo "$page:"
        grep -v ': warning: ' "$dir/err" | head -n 3
        status=1
    fi
    rm -f "$dir/reader"
done
exit $status
