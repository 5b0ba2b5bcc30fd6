#!/bin/sh
# Tollmark under Mystic 1.10, the menu command DG (DOOR.SYS) with the data
#   /mystic/doors/tmark/tmark-mystic.sh %P %3
# %P is the node's temp directory, where Mystic writes DOOR.SYS, %3 the
# node. The door runs on Mystic's own terminal (standard input and output).
# TMARK.CFG says GAP; --doorsys puts the new level in DOOR.SYS line 15, and
# tmarkup.mps (the menu's next command, GX) takes it into the user record.
cd "$(dirname "$0")" || exit 1
TMARK_COM1=stdio
export TMARK_COM1
exec "${TMARK:-tmark}" --drop-dir="$1" --node="$2" --doorsys TMARK.CFG
