#!/bin/sh
# Tollmark under Maximus (Unix), as an external program of a menu:
#   Xtern_Run  /var/max/doors/tmark/tmark-maximus.sh_%k  Normal  "Tollmark"
# (%k the node; Maximus writes the node's drop files in its directory).
# TMARK.CFG says DOOR32: the caller's line is the descriptor in
# door32.sys, the caller's number the one in Door.Sys (--doorsys). The new
# level reaches the user record through tmarkup.mex after the door.
MAXIMUS=${MAXIMUS:-/var/max}
cd "$(dirname "$0")" || exit 1
exec "${TMARK:-tmark}" --drop-dir="$MAXIMUS/node$1" --node="$1" --doorsys TMARK.CFG
