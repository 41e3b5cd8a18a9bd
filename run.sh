#!/usr/bin/env bash
# Sets everything up, builds, and runs the program on FILE (or on an example).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

file="${1:-examples/pocket.nc}"
echo "The main window is not built yet: showing the toolpath of FILE as the interpreter" >&2
echo "builds it, with the command-line tool (orvantis-cli toolpath)." >&2
exec ./build/src/cli/orvantis-cli toolpath "$file"
