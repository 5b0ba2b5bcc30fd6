#!/usr/bin/env bash
# A telnet door server for trying a board: listens on a TCP port and, for
# each connection, runs the door headless in a session of its own, in the
# board's directory, with the connection as COM1 (TMARK_COM1=telnet:0: the
# socket is the door's standard input and output and speaks telnet). Each
# caller gets a scratch node directory with drop files of its own (both
# SFDOORS.DAT and DOOR.SYS, so a board of type SF or GAP serves): a guest
# named after the caller's port, with a phone number of its own, so two
# callers are two callers. The board's PHONE.DAT and TMARK.LOG are shared.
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
here=$(cd "$(dirname "$0")" && pwd)
tmark=${TMARK:-$(command -v tmark || echo "$here/../build/tmark")}

# One caller (socat runs this for each connection, in the board's directory).
if [ "${1:-}" = --session ]; then
  config=$2
  shift 2
  peer=${SOCAT_PEERPORT:-$$}
  node=$(mktemp -d "${TMPDIR:-/tmp}/tmark-node.XXXXXX")
  trap 'rm -rf "$node"' EXIT
  name="Guest $peer"
  phone=$(printf '555-%03d-%04d' $((peer / 10000)) $((peer % 10000)))
  crlf() { printf '%s\r\n' "$@"; }
  # Spitfire's 39 lines: the name, rate, port, minutes, ANSI, level, node, phone.
  { crlf "$peer" "$name" "" "" 38400 1 60 "" "" TRUE 10
    for _ in {12..23}; do crlf ""; done
    crlf 1
    for _ in {25..30}; do crlf ""; done
    crlf "$phone"
    for _ in {32..39}; do crlf ""; done; } > "$node/SFDOORS.DAT"
  # DOOR.SYS: port, rate, node, name, phone, level, seconds and minutes left, ANSI.
  crlf COM1: 38400 8 1 38400 Y Y Y Y "$name" "" "$phone" "$phone" "" 10 1 "" 3600 60 GR \
    > "$node/DOOR.SYS"
  TMARK_COM1=telnet:0 "$tmark" --drop-dir="$node" "$config" "$@" || true
  exit 0
fi

if [ $# -lt 2 ]; then
  echo "usage: $0 PORT BOARD_DIRECTORY [CONFIG_FILE [DOOR_OPTION ...]]" >&2
  exit 2
fi
port=$1
board=$2
config=${3:-TMARK.CFG}
shift $(($# < 3 ? $# : 3))
door_options="$*"
case "$config$tmark$here" in
  *[[:space:]]*|*[,:!\"\']*) echo "$0: the door's path, this script's and the configuration name must be plain" >&2; exit 2 ;;
esac
for option in "$@"; do
  case "$option" in
    *[[:space:]]*|*[,:!\"\']*|"") echo "$0: door options must be plain: '$option'" >&2; exit 2 ;;
  esac
done
cd "$board"
export TMARK
TMARK=$tmark
# setsid: no controlling terminal, so every door runs headless instead of
# drawing on (and reading keys from) the terminal that started the server.
exec socat "TCP-LISTEN:$port,bind=${LISTEN_ADDRESS:-127.0.0.1},reuseaddr,fork" \
  "EXEC:$here/tmark-telnetd.sh --session $config${door_options:+ $door_options},nofork,setsid"
