#!/usr/bin/env bash
# Builds the unit tests and the line test programs with ThreadSanitizer in
# build-tsan/ and runs them: the unit tests, and the end-to-end line tests
# that drive the real line backends (receiver thread, ring atomics, the
# send mutex) through line_probe and runtime_echo. A race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLLMARK_TSAN=ON -DTOLLMARK_TESTS=ON >/dev/null
cmake --build build-tsan -j "$(nproc)" --target unit_tests line_probe runtime_echo
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -E '^e2e_'
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -R '^e2e_test_line_'
