#!/bin/sh
# Tollmark under Maximus, run by tmarkup.mex:
#   tmark-maximus.sh <the node's temp directory> <the node>
# Maximus writes door32.sys and Door.Sys there and gives the door a
# pseudo-terminal as standard input and output (the caller's line, COM1).
# TMARK.CFG says DOOR32: the caller from door32.sys; --doorsys takes the
# number from Door.Sys and writes the new level into its line 15, which
# tmarkup.mex then gives the caller.
cd "$(dirname "$0")" || exit 1
TMARK_COM1=stdio
export TMARK_COM1
exec "${TMARK:-tmark}" --drop-dir="$1" --node="$2" --doorsys TMARK.CFG
