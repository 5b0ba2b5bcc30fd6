#!/usr/bin/env bash
# Builds the door and the editor for use (Release, no tests) in BUILD_DIR,
# build/ by default: afterwards `cmake --install BUILD_DIR` installs them.
#
#   scripts/build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLLMARK_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tmark tmarkcfg
