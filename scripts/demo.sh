#!/usr/bin/env bash
# Builds the door and runs it for a local caller (/L) on a scratch copy of
# the demo board, so every run starts the same.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh    # what building the door needs, no more
scripts/build.sh build
board=$(mktemp -d "${TMPDIR:-/tmp}/tollmark-demo.XXXXXX")
cp -r demo/. "$board/"
echo "Demo board: $board"
cd "$board"
exec "$OLDPWD/build/tmark" TMARK.CFG /L
