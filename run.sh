#!/usr/bin/env bash
# Sets everything up, builds, and starts the program with FILE (or an example program).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what it runs: the tests and benchmarks are built by ./test.sh.
cmake --build build -j "$(nproc)" --target orvantis orvantis-cli

file="${1:-examples/pocket.nc}"
exec ./build/src/app/orvantis "$file"
