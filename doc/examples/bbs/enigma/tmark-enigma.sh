#!/bin/sh
# Tollmark under ENiGMA 1/2, an abracadabra door (see menu-entry.hjson):
#   args: [ "{dropFilePath}", "{node}", "{userName}" ]              io: stdio
#   args: [ "{dropFilePath}", "{node}", "{userName}", "{srvPort}" ]  io: socket
# TMARK.CFG says GAP: the caller from ENiGMA's DOOR.SYS, and the number too
# (--doorsys). ENiGMA reads back no drop file:
# tmark-enigma-result.sh puts a validated caller in a group with oputil.js.
# ENiGMA gives every caller the same placeholder phone, 123-456-7890: the
# door cannot tell callers apart there. The first caller validated makes
# that number "in use", and every later caller is refused.
cd "$(dirname "$0")" || exit 1
ENIGMA_USER=$3
export ENIGMA_USER
if [ -n "$4" ]; then
  TMARK_COM1=connect:127.0.0.1:$4
else
  TMARK_COM1=stdio
fi
export TMARK_COM1
exec "${TMARK:-tmark}" --drop-dir="$(dirname "$1")" --node="$2" --doorsys \
  --on-result=./tmark-enigma-result.sh TMARK.CFG
