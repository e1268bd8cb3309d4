#!/usr/bin/env bash
# Builds the Debian package in a Release build directory (default:
# build-release, or the first argument), lists it, has lintian check it,
# unpacks it into a temporary root and binds and reads a manual with the
# unpacked programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/tome_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tome_*.deb)
dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Package Version Maintainer Depends Installed-Size

# No errors and no warnings; the static reader's tags are overridden in the
# package itself, with the reason.
lintian --fail-on error,warning "$deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
bin=$unpacked/usr/bin

# The reader that the package installs is one static file.
if readelf -d "$bin/tome" | grep -q NEEDED; then
    echo "package: the installed reader is not static" >&2
    exit 1
fi
"$bin/tome" 19 | grep -qx "Valid colours 0..18"

printf '@title Packaged\n@section One\nA {b}bound{/b} line.\n' >"$unpacked/manual.txt"
"$bin/tome-bind" "$unpacked/manual.txt" -o "$unpacked/manual"
"$bin/tome-bind" --dump "$unpacked/manual" | grep -qx 'A {b}bound{/b} line.'
"$unpacked/manual" 19 | grep -qx "Valid colours 0..18"

# Every other target's reader that the package carries binds the same
# manuscript, and the manuscript comes back out of it.
"$bin/tome-bind" --target list | while IFS=$'\t' read -r target reader; do
    out=$unpacked/manual-$target
    [[ $target != windows-* ]] || out=$out.exe
    "$bin/tome-bind" "$unpacked/manual.txt" --target "$target" -o "$out"
    "$bin/tome-bind" --dump "$out" | grep -qx 'A {b}bound{/b} line.'
done
echo "package: $(basename "$deb") installs, binds and reads"
