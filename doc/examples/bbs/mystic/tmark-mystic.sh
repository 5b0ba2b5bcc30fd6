#!/bin/sh
# Tollmark under Mystic, as a menu command that runs a DOOR32.SYS door, its
# data:  /mystic/doors/tmark/tmark-mystic.sh %P %N
# (%P the node's temp directory, where Mystic writes the drop files; %N the
# node). TMARK.CFG says DOOR32: the caller's line is the handle in
# DOOR32.SYS (0: the terminal on standard input and output), the caller's
# number the one in DOOR.SYS (--doorsys). Mystic reads back no drop file:
# chain tmarkup.mps after the door to take the new level from DOOR.SYS.
cd "$(dirname "$0")" || exit 1
exec "${TMARK:-tmark}" --drop-dir="$1" --node="$2" --doorsys TMARK.CFG
