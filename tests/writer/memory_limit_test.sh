#!/bin/sh
# A source past the memory tome-bind can have stops with a message that names
# the limit and a source line, and OUT is left as it was. Run without the
# sanitizers, whose shadow memory a limit on the address space leaves no room
# for.
# Usage: memory_limit_test.sh TOME-BIND
set -eu
bind=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
seq 1 300000 | sed 's/^/A line of the generated manual, number /' >"$dir/big.txt"
echo old >"$dir/out"
status=0
(ulimit -v 40000 && exec "$bind" "$dir/big.txt" -o "$dir/out") 2>"$dir/err" || status=$?
[ "$status" = 1 ] || { echo "exit status $status, not 1"; cat "$dir/err"; exit 1; }
grep -q "^$dir/big.txt:[0-9]*:1: out of memory: the manuscript needs more memory than tome-bind can have" "$dir/err" ||
    { echo "no message naming the limit and a line:"; cat "$dir/err"; exit 1; }
[ "$(cat "$dir/out")" = old ] || { echo "OUT was changed"; exit 1; }
