#!/usr/bin/env bash
# Installs the Debian packages that building and testing tome need, when
# they are missing. Safe to run again.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev
          libvterm-dev libmd4c-dev clang-format less tmux hyperfine groff-base
          clang libclang-rt-dev)
# The print system the printing tests start privately; its recommended
# filters and drivers are not needed for raw queues.
bare_packages=(cups-daemon cups-client)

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

mapfile -t wanted < <(missing "${packages[@]}")
((${#wanted[@]} == 0)) || install "${wanted[@]}"
mapfile -t wanted < <(missing "${bare_packages[@]}")
((${#wanted[@]} == 0)) || install --no-install-recommends "${wanted[@]}"
