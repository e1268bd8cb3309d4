#!/usr/bin/env bash
# Builds tome and opens its built-in guide. Arguments go to tome.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "Building tome in build/ (the first time takes a few minutes)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTOME_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/tome "$@"
