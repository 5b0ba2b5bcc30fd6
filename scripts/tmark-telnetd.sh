#!/usr/bin/env bash
# A telnet door server for one board: listens on a TCP port and runs the door
# in the board's directory for each connection, with the connection as COM1
# (TMARK_COM1=telnet:0: the socket is the door's standard input and output and
# speaks telnet). The BBS writes the drop file before each call, as usual.
#
#   tmark-telnetd.sh PORT BOARD_DIRECTORY [CONFIG_FILE [DOOR_OPTION ...]]
#
# Door options go to each door: callers with today's terminals (a UTF-8
# xterm, PuTTY, the telnet client in a UTF-8 terminal) want --charset=auto
# (the door asks each caller's terminal) or --charset=utf-8, e.g.
#
#   tmark-telnetd.sh 2323 /home/bbs/doors/tmark TMARK.CFG --charset=auto
#
# TMARK names the door program (default: tmark on PATH, else build/tmark).
# LISTEN_ADDRESS chooses the address to listen on (default 127.0.0.1).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 PORT BOARD_DIRECTORY [CONFIG_FILE [DOOR_OPTION ...]]" >&2
  exit 2
fi
port=$1
board=$2
config=${3:-TMARK.CFG}
shift $(($# < 3 ? $# : 3))
door_options="$*"
here=$(cd "$(dirname "$0")" && pwd)
tmark=${TMARK:-$(command -v tmark || echo "$here/../build/tmark")}
case "$config$tmark" in
  *[[:space:]]*|*[,:!\"\']*) echo "$0: the door's path and the configuration name must be plain" >&2; exit 2 ;;
esac
for option in "$@"; do
  case "$option" in
    *[[:space:]]*|*[,:!\"\']*|"") echo "$0: door options must be plain: '$option'" >&2; exit 2 ;;
  esac
done
cd "$board"
export TMARK_COM1=telnet:0
exec socat "TCP-LISTEN:$port,bind=${LISTEN_ADDRESS:-127.0.0.1},reuseaddr,fork" \
  "EXEC:$tmark $config${door_options:+ $door_options},nofork"
