#!/bin/bash
# Log on over telnet as $1 with password $2 and go to the doors menu (tmux session "caller").
T="tmux -L live"; S=caller
$T kill-session -t $S 2>/dev/null
$T new-session -d -s $S -x 80 -y 25 "TERM=xterm telnet 127.0.0.1 18888"; sleep 4
$T send-keys -t $S Enter; sleep 3
$T send-keys -t $S -l "$1"; $T send-keys -t $S Enter; sleep 0.5; $T send-keys -t $S -l "$2"; $T send-keys -t $S Enter; sleep 3
# the log-on sequence: each screen waits for a key, until the main menu
rm -f /tmp/live/screen-logon-*.txt
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  $T capture-pane -p -t $S | grep -q 'Main Menu' && break
  $T send-keys -t $S Enter; sleep 2.5; $T capture-pane -p -t $S > /tmp/live/screen-logon-$i.txt
done
$T capture-pane -p -t $S | grep -q 'Main Menu' || { echo "not at main menu"; exit 1; }
$T send-keys -t $S -l d; sleep 0.3; $T send-keys -t $S Enter; sleep 3
$T capture-pane -p -t $S | grep -q 'Doors Menu' || { echo "not at doors menu"; exit 1; }
echo at doors menu
