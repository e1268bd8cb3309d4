#!/usr/bin/env bash
# Installs the Debian packages that building and testing tome need, when
# they are missing. Safe to run again.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libgtest-dev libgmock-dev
          libvterm-dev libmd4c-dev clang-format less tmux hyperfine groff-base
          clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
