#!/bin/sh
# Tollmark under WWIV 5, a chain (//CE) whose Filename is
#   /home/wwiv/doors/tmark/tmark-wwiv.sh %I %N
# with Exec Mode STDIO: %I is the instance's temp directory, where WWIV
# writes door.sys, %N the instance. TMARK.CFG says GAP: the caller and the
# number from door.sys (--doorsys). WWIV reads no drop file back:
# tmark-wwiv-result.sh gives a validated caller auto-validation 1, and is
# the upgrade's hand-back (--on-result-required): when it fails, the
# validation is taken back, so PHONE.DAT never keeps the number of a caller
# WWIV did not raise.
cd "$(dirname "$0")" || exit 1
TMARK_COM1=stdio
export TMARK_COM1
exec "${TMARK:-tmark}" --drop-dir="$1" --node="$2" --doorsys \
  --on-result=./tmark-wwiv-result.sh --on-result-required TMARK.CFG
