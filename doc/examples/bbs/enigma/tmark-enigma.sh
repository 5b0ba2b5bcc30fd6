#!/bin/sh
# Tollmark under ENiGMA 1/2, an abracadabra door (menu-entry.hjson):
#   args: [ "{dropFileDir}", "{node}" ]    io: stdio
# ENiGMA writes DOOR.SYS into the node's drop directory and deletes it
# after the door; TMARK.CFG says GAP (--doorsys: the caller and the number
# from DOOR.SYS). tmark-enigma-result.sh adds a validated caller to the
# group "validated" with oputil.js, by the user's number (DOOR.SYS line 26),
# and is the upgrade's hand-back (--on-result-required): when it fails, the
# validation is taken back, so PHONE.DAT never keeps the number of a caller
# ENiGMA did not raise.
cd "$(dirname "$0")" || exit 1
TMARK_COM1=stdio
export TMARK_COM1
exec "${TMARK:-tmark}" --drop-dir="$1" --node="$2" --doorsys \
  --on-result=./tmark-enigma-result.sh --on-result-required TMARK.CFG
