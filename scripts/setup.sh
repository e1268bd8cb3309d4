#!/usr/bin/env bash
# Installs the Debian packages that building and testing tome need, when
# they are missing. Safe to run again.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev
          libvterm-dev libmd4c-dev clang-format less tmux hyperfine groff-base man-db
          clang libclang-rt-dev
          # the reader is linked by lld, which lays out its code in the order given
          lld
          # bench/hot_functions.sh runs the reader under callgrind, and reads
          # the string functions this processor takes with gdb
          valgrind gdb
          # the text layer's Unicode tables are written from these at build time
          python3 unicode-data
          lintian
          # the other readers: Windows (MinGW-w64, tested under wine) and
          # 64-bit ARM Linux (tested under qemu-user)
          g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu libncurses-dev:arm64
          qemu-user wine wine64)
# The print system the printing tests start privately; its recommended
# filters and drivers are not needed for raw queues.
bare_packages=(cups-daemon cups-client
               # the web page's tests: the system's browser, driven by playwright-core
               chromium)

missing() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=""
install() {
    [ -n "$updated" ] || $sudo apt-get update -qq
    updated=1
    echo "Installing: $*"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@" >/dev/null
}

# The ARM reader links the arm64 ncursesw.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
    updated=""
fi

mapfile -t wanted < <(missing "${packages[@]}")
((${#wanted[@]} == 0)) || install "${wanted[@]}"
mapfile -t wanted < <(missing "${bare_packages[@]}")
((${#wanted[@]} == 0)) || install --no-install-recommends "${wanted[@]}"
# Node.js and npm for the web page's tests, where the machine has none.
command -v npm >/dev/null || install nodejs npm
# The web page's tests drive the system's chromium with playwright-core, as
# pinned in tests/web/package-lock.json; no browser is downloaded.
web_tests="$(cd "$(dirname "$0")/../tests/web" && pwd)"
if [ ! -d "$web_tests/node_modules/playwright-core" ]; then
    (cd "$web_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
