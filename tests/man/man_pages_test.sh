#!/bin/sh
# The manual pages: each is read by groff without a warning, and the options
# in tome-bind's page agree with the program: every option that --help lists
# is documented, and every documented option is accepted (given a value,
# which the options without one take as a file name).
# Usage: man_pages_test.sh TOME-BIND TOME-BIND-PAGE [OTHER-PAGE...]
set -eu
bind=$1
page=$2
shift

status=0
for each in "$@"; do
    warnings=$(groff -man -ww -z -Tutf8 "$each" 2>&1)
    [ -z "$warnings" ] || { echo "$warnings"; status=1; }
done

# The first word of every item under OPTIONS, and the words after ", ".
documented=$(awk '
    /^\.SH/ { in_options = ($2 == "OPTIONS") }
    in_options && item { print; item = 0; next }
    in_options && /^\.TP/ { item = 1 }
' "$page" | sed -e 's/\\-/-/g' -e 's/\\f[A-Z]//g' -e 's/^\.[A-Z]* //' -e 's/"//g' |
    tr ',' '\n' | awk '{ print $1 }' | sort -u)
listed=$("$bind" --help | grep -o -- '\(^\| \|\[\)--*[a-z]\([a-z0-9-]*[a-z0-9]\)\?' | tr -d ' [' |
    sort -u)

[ -n "$documented" ] || { echo "no options found in $page"; exit 1; }
for option in $listed; do
    echo "$documented" | grep -qx -- "$option" || {
        echo "tome-bind --help lists $option, the manual page does not"
        status=1
    }
done
for option in $documented; do
    if "$bind" "$option" no-such-file 2>&1 | grep -q "unknown option"; then
        echo "the manual page documents $option, tome-bind refuses it"
        status=1
    fi
done
exit $status
