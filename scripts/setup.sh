#!/usr/bin/env bash
# Installs from Debian's packages what one use of the sources needs, where
# it is missing:
#
#   scripts/setup.sh          building the two programs (the demo, an install)
#   scripts/setup.sh test     building and running every test (scripts/test.sh)
#   scripts/setup.sh bench    building and running the benchmarks (bench/run.sh)
set -euo pipefail
programs=(cmake ninja-build g++ libncurses-dev)
case "${1:-programs}" in
  programs) packages=("${programs[@]}") ;;
  test) packages=("${programs[@]}" clang libclang-rt-dev libgtest-dev libvterm-dev python3
                  tmux socat telnet groff-base dpkg-dev lintian) ;;
  bench) packages=("${programs[@]}" libbenchmark-dev libvterm-dev python3 valgrind) ;;
  *) echo "setup.sh: say test, bench or nothing, not $1" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
