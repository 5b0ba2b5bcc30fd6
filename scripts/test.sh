#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/
# and runs every test; then the same with clang in build-clang/; then the
# unit and line tests under ThreadSanitizer (build-tsan/) and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
# The include structure first: it takes a moment and needs no build.
python3 scripts/check_includes.py src
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLLMARK_SANITIZE=ON -DTOLLMARK_TESTS=ON
cmake --build build-test -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$(nproc)" "$@"
# The other compiler a distribution builds with (clang 14 on Debian 12),
# its warnings as errors: code one of the two refuses cannot come in.
cmake -S . -B build-clang -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DTOLLMARK_SANITIZE=ON -DTOLLMARK_TESTS=ON -DCMAKE_CXX_FLAGS=-Werror
cmake --build build-clang -j "$(nproc)"
ctest --test-dir build-clang --output-on-failure -j "$(nproc)" "$@"
scripts/tsan.sh
scripts/fuzz.sh --seconds 5
