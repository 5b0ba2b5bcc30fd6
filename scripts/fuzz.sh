#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each one for a
# bounded time on a fresh copy of its seed corpus (tests/fixtures/fuzz/).
# Fails when a target crashes, breaks an invariant or leaves files behind.
#
#   scripts/fuzz.sh [--seconds N] [--keep-corpus] [target ...]
#
# --seconds N     run time of each target (default 5)
# --keep-corpus   go on from the corpus of the last run instead of the seeds
# target          names such as phone_database_fuzz (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=5
keep=0
selected=()
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --keep-corpus) keep=1; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) selected+=("$1"); shift ;;
  esac
done

scripts/setup.sh test
# Absolute paths: a target may change its current directory.
build="$PWD/build-fuzz"
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

if ((${#selected[@]} == 0)); then
  for source in fuzz/*_fuzz.cpp; do selected+=("$(basename "$source" .cpp)"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Every target runs at once, each in its own corpus, artifact and temporary
# directory, so that what one leaves behind is seen as its own.
pids=()
for target in "${selected[@]}"; do
  [ -x "$build/$target" ] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
  corpus="$build/corpus/$target"
  ((keep)) || rm -rf "$corpus"
  mkdir -p "$corpus" "$build/artifacts/$target"
  cp -n tests/fixtures/fuzz/"$target"/* "$corpus"/ 2>/dev/null || true
  rm -rf "$build/tmp/$target"
  mkdir -p "$build/tmp/$target"
  TMPDIR="$build/tmp/$target" "$build/$target" "$corpus" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target/" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!selected[@]}"; do
  target="${selected[$i]}"
  log="$build/$target.log"
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if ((status != 0)); then
    echo "$target: FAILED (exit $status); input in $build/artifacts/$target/, log $log"
    grep -E "invariant broken|ERROR:|runtime error|SUMMARY" "$log" | head -5 | sed 's/^/    /'
    failed=1
  elif [ -n "$(ls -A "$build/tmp/$target")" ]; then
    echo "$target: FAILED: left files in $build/tmp/$target"
    failed=1
  else
    echo "$target: ok, ${runs:-?} inputs in ${seconds} s"
  fi
done
exit "$failed"
