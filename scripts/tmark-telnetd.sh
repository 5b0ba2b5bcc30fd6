#!/usr/bin/env bash
# A telnet door server for one board: listens on a TCP port and runs the door
# in the board's directory for each connection, with the connection as COM1
# (TMARK_COM1=telnet:0: the socket is the door's standard input and output and
# speaks telnet). The BBS writes the drop file before each call, as usual.
#
#   tmark-telnetd.sh PORT BOARD_DIRECTORY [CONFIG_FILE]
#
# TMARK names the door program (default: tmark on PATH, else build/tmark).
# LISTEN_ADDRESS chooses the address to listen on (default 127.0.0.1).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 PORT BOARD_DIRECTORY [CONFIG_FILE]" >&2
  exit 2
fi
port=$1
board=$2
config=${3:-TMARK.CFG}
here=$(cd "$(dirname "$0")" && pwd)
tmark=${TMARK:-$(command -v tmark || echo "$here/../build/tmark")}
case "$config$tmark" in
  *[[:space:]]*|*[,:!\"\']*) echo "$0: the door's path and the configuration name must be plain" >&2; exit 2 ;;
esac
cd "$board"
export TMARK_COM1=telnet:0
exec socat "TCP-LISTEN:$port,bind=${LISTEN_ADDRESS:-127.0.0.1},reuseaddr,fork" \
  "EXEC:$tmark $config,nofork"
