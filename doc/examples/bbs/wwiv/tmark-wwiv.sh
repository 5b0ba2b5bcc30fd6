#!/bin/sh
# Tollmark under WWIV 5, as a chain (wwivconfig, Chains):
#   Filename:   /home/wwiv/doors/tmark/tmark-wwiv.sh %N
#   Exec Mode:  STDIO
# Copy this directory to the door's directory (TMARK.CFG there says GAP:
# the caller and the number from WWIV's DOOR.SYS). %N is the instance; its
# drop files are in the instance's temp directory. WWIV reads
# back no drop file: tmark-wwiv-result.sh gives a validated caller WWIV's
# auto-validation setting through wwivutil.
WWIV=${WWIV:-/home/wwiv}
cd "$(dirname "$0")" || exit 1
export WWIV TMARK_COM1=stdio
exec "${TMARK:-tmark}" --drop-dir="$WWIV/e/$1/temp" --node="$1" --doorsys \
  --on-result=./tmark-wwiv-result.sh TMARK.CFG
