#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/
# and runs every test; then the unit and line tests under ThreadSanitizer
# (build-tsan/) and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The include structure first: it takes a moment and needs no build.
python3 scripts/check_includes.py src
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLLMARK_SANITIZE=ON -DTOLLMARK_TESTS=ON
cmake --build build-test -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$(nproc)" "$@"
scripts/tsan.sh
scripts/fuzz.sh --seconds 5
