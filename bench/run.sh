#!/usr/bin/env bash
# Builds the benchmarks in Release (-O2) in build-bench and runs every
# figure of bench/README.md, each beside its peer in the same run.
#   bench/run.sh                  all figures
#   bench/run.sh session lookup   some of them
# Figures of the paths a caller meets (bench_caller_paths): session
# instructions (needs valgrind) nagle doors lookup startup idle. Secondary: doorwrite warm ansi phone editor
# waiting memory paging. Figures are printed; nothing is asserted.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" bench
build="$root/build-bench"
work="$(mktemp -d "${TMPDIR:-/tmp}/tollmark-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DTOLLMARK_BENCH=ON -DTOLLMARK_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

figures=("$@")
((${#figures[@]})) ||
  figures=(session instructions nagle doors lookup startup idle doorwrite warm ansi phone editor waiting memory paging)
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs);" \
  "$(uname -sr); load $(cut -d' ' -f1-3 /proc/loadavg)"
for figure in "${figures[@]}"; do
  case "$figure" in
    session|instructions|nagle|doors|lookup|startup|idle|doorwrite)
      "$build/bench_caller_paths" "$build" "$work" "$figure" ;;
    ansi) "$build/bench_local_ansi" ;;
    phone) "$build/bench_phone_lookup" ;;
    editor) "$build/bench_editor_list" ;;
    # A session of its own: no controlling terminal, the door headless.
    warm) setsid -w "$build/bench_door_write_warm" </dev/null ;;
    waiting|memory|paging) python3 "$root/bench/measure.py" "$build" "$work" "$figure" ;;
    *) echo "unknown figure: $figure" >&2; exit 2 ;;
  esac
done
