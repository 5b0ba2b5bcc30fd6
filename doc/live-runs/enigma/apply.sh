#!/bin/bash
# New-user application over telnet, driven by tmux: apply.sh "<name>" "<location>" "<password>"
T="tmux -L live"; S=caller
$T kill-session -t $S 2>/dev/null
$T new-session -d -s $S -x 80 -y 25 "TERM=xterm telnet 127.0.0.1 18888"; sleep 4
$T send-keys -t $S Down; sleep 0.5; $T send-keys -t $S Enter; sleep 2; $T send-keys -t $S Enter; sleep 3
f(){ [ -n "$1" ] && $T send-keys -t $S -l "$1"; sleep 0.6; $T send-keys -t $S Tab; sleep 0.8; }
f "$1"; f "$1"; f 1990/05/05; f F; f "$2"; f none; f "$(echo "$1" | tr -d " " | tr A-Z a-z)@example.invalid"; f ""; f "$3"; f "$3"
$T send-keys -t $S Enter; sleep 3
$T kill-session -t $S
