#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UBSan and runs every test,
# then builds, unpacks and tries the Debian package and runs each fuzz target
# for 30 s.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "Building everything under the sanitizers in build-test/ (the first time takes a while)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTOME_SANITIZE=ON -DTOME_TESTS=ON -DTOME_BENCH=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)" | tee build-test/ctest.log
scripts/package.sh
scripts/fuzz.sh
# The tests' count again, last, where it is read.
summary=$(grep -o '[0-9]* tests failed out of [0-9]*' build-test/ctest.log | tail -n 1)
failed=${summary%% *}
total=${summary##* }
echo "tests: $((total - failed)) passed, $failed failed"
