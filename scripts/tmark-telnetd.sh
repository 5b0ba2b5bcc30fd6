#!/usr/bin/env bash
# A telnet door server for trying a board: listens on a TCP port and, for
# each connection, runs the door headless in a session of its own, in the
# board's directory, with the connection as COM1 (TMARK_COM1=telnet:0: the
# socket is the door's standard input and output and speaks telnet). Each
# caller gets the lowest free node number and a scratch node directory
# with drop files of its own (both SFDOORS.DAT and DOOR.SYS, so a board of
# type SF or GAP serves): a guest named after the caller's TCP port, with a
# phone number made from that port, so two callers are two callers; or, with
# --phone=NUMBER, every caller has that number (the second caller then meets
# "number in use"). The board's PHONE.DAT and TMARK.LOG are shared.
#
#   tmark-telnetd.sh [--phone=NUMBER] PORT BOARD_DIRECTORY [CONFIG_FILE [DOOR_OPTION ...]]
#
# It says on standard error where to connect, and for each caller its node,
# name and number. Door options go to each door: callers with today's
# terminals (a UTF-8 xterm, PuTTY, the telnet client in a UTF-8 terminal)
# want --charset=auto (the door asks each caller's terminal) or
# --charset=utf-8, e.g.
#
#   tmark-telnetd.sh 2323 /home/bbs/doors/tmark TMARK.CFG --charset=auto
#
# TMARK names the door program (default: tmark on PATH, else build/tmark).
# LISTEN_ADDRESS chooses the address to listen on (default 127.0.0.1: this
# machine only; 0.0.0.0 takes callers from everywhere).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmark=${TMARK:-$(command -v tmark || echo "$here/../build/tmark")}
say() { printf 'tmark-telnetd: %s\n' "$*" >&2; }

# One caller (socat runs this for each connection, in the board's directory).
if [ "${1:-}" = --session ]; then
  nodes=$2
  phone=$3
  config=$4
  shift 4
  peer=${SOCAT_PEERPORT:-$$}
  # The lowest node number free: mkdir either makes the directory or fails.
  number=1
  until mkdir "$nodes/node$number" 2>/dev/null; do number=$((number + 1)); done
  node="$nodes/node$number"
  trap 'rm -rf "$node"' EXIT
  name="Guest $peer"
  if [ "$phone" = - ]; then
    phone=$(printf '555-%03d-%04d' $((peer / 10000)) $((peer % 10000)))
    made="made from the caller's port"
  else
    made="given by --phone"
  fi
  say "node $number: ${SOCAT_PEERADDR:-?} port $peer calls as $name, phone $phone ($made)"
  crlf() { printf '%s\r\n' "$@"; }
  # Spitfire's 39 lines: the name, rate, port, minutes, ANSI, level, node, phone.
  { crlf "$peer" "$name" "" "" 38400 1 60 "" "" TRUE 10
    for _ in {12..23}; do crlf ""; done
    crlf "$number"
    for _ in {25..30}; do crlf ""; done
    crlf "$phone"
    for _ in {32..39}; do crlf ""; done; } > "$node/SFDOORS.DAT"
  # DOOR.SYS: port, rate, node, name, phone, level, seconds and minutes left, ANSI.
  crlf COM1: 38400 8 "$number" 38400 Y Y Y Y "$name" "" "$phone" "$phone" "" 10 1 "" 3600 60 GR \
    > "$node/DOOR.SYS"
  TMARK_COM1=telnet:0 "$tmark" --drop-dir="$node" --node="$number" "$config" "$@" || true
  exit 0
fi

usage="usage: $0 [--phone=NUMBER] PORT BOARD_DIRECTORY [CONFIG_FILE [DOOR_OPTION ...]]"
phone=-
case "${1:-}" in
  --phone=?*) phone=${1#--phone=}; shift ;;
  --phone=) echo "$0: --phone needs a number" >&2; exit 2 ;;
esac
if [ $# -lt 2 ]; then
  echo "$usage" >&2
  exit 2
fi
port=$1
board=$2
config=${3:-TMARK.CFG}
shift $(($# < 3 ? $# : 3))
door_options="$*"
address=${LISTEN_ADDRESS:-127.0.0.1}
nodes=$(mktemp -d "${TMPDIR:-/tmp}/tmark-telnetd.XXXXXX")
trap 'rm -rf "$nodes"' EXIT
case "$config$tmark$here$nodes$phone" in
  *[[:space:]]*|*[,:!\"\']*) echo "$0: the door's path, this script's, the scratch directory, the configuration name and the number must be plain" >&2; exit 2 ;;
esac
for option in "$@"; do
  case "$option" in
    *[[:space:]]*|*[,:!\"\']*|"") echo "$0: door options must be plain: '$option'" >&2; exit 2 ;;
  esac
done
cd "$board"
export TMARK
TMARK=$tmark
if [ "$address" = 127.0.0.1 ]; then
  where="127.0.0.1 only: LISTEN_ADDRESS=0.0.0.0 takes all"
else
  where="listening on $address"
fi
if [ "$phone" = - ]; then
  numbers="each caller's number comes from its port (--phone=NUMBER: one for all)"
else
  numbers="every caller's number is $phone"
fi
say "call the board in $PWD ($config) with \"telnet ${address/0.0.0.0/127.0.0.1} $port\" ($where); $numbers"
# setsid: no controlling terminal, so every door runs headless instead of
# drawing on (and reading keys from) the terminal that started the server.
# socat runs as a child so that the scratch directory goes when it ends.
socat "TCP-LISTEN:$port,bind=$address,reuseaddr,fork" \
  "EXEC:$here/tmark-telnetd.sh --session $nodes $phone $config${door_options:+ $door_options},nofork,setsid" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$nodes"' EXIT
trap 'exit 0' HUP INT TERM
wait "$server"
