#!/bin/bash
# The live run of doc/bbs-tried-live.md, as it ran: ENiGMA in /tmp/enigma, the door in /tmp/live/doors/tmark,
# these scripts in /tmp/live, the worktree in /work/wt/live. DIAG=<file>, REQUIRED=1, BREAK=1: runs 2 and 3.
# The live run: a fresh ENiGMA board on 127.0.0.1:18888, three new users, two calls to the door.
set -u
L=/tmp/live; E=/tmp/enigma; D=$L/doors/tmark; SC=$L/screens; T="tmux -L live"; S=caller
shot(){ $T capture-pane -p -t $S > $SC/$1.txt; }
rm -rf $E/db $E/logs $E/drop $D $SC; mkdir -p $D $SC
cp -r /work/wt/live/doc/examples/bbs/enigma/. $D/
[ -n "${DIAG:-}" ] && sed -i "s#--doorsys #--doorsys --diagnostics=$DIAG #" $D/tmark-enigma.sh
[ -n "${REQUIRED:-}" ] && sed -i "s#--doorsys #--doorsys --on-result-required #" $D/tmark-enigma.sh
[ -n "${BREAK:-}" ] && sed -i "s#^TMARK_COM1=stdio#ENIGMA_HOME=/nonexistent; export ENIGMA_HOME\nTMARK_COM1=stdio#" $D/tmark-enigma.sh
cp /work/wt/live/demo/Intro.Dat /work/wt/live/demo/Rules.Dat /work/wt/live/demo/Valid.Dat $D/
(cd $D && TERM=xterm python3 $L/ptydrive.py $L/tmarkcfg.json >/dev/null)
echo "== --check before the first call"
(cd $D && PATH=$L/bin:$PATH ENIGMA_HOME=$E TMARK_COM1=stdio tmark --check --doorsys --on-result=./tmark-enigma-result.sh --sample=sample TMARK.CFG; echo "check exit $?")
echo "== start ENiGMA"
cd $E; PATH=$L/bin:$PATH ENIGMA_HOME=$E setsid node main.js > $L/enigma.out 2>&1 &
echo $! > $L/enigma.pid; cd $L
trap 'kill $(cat $L/enigma.pid) 2>/dev/null; $T kill-server 2>/dev/null' EXIT
sleep 10; ss -ltn | grep 18888
echo "== new users"
$L/apply.sh "Sam Sysop" Toronto 'Passw0rd!s1'
$L/apply.sh "Carol Caller" Hamilton 'Passw0rd!c7'
$L/apply.sh "Dave Dialer" Ottawa 'Passw0rd!d3'
(cd $E && node oputil.js user list)
echo "== Carol takes the door"
$L/login.sh "Carol Caller" 'Passw0rd!c7' || exit 1
$T pipe-pane -t $S "cat > $SC/carol-door.raw"
$T send-keys -t $S -l TM; sleep 0.3; $T send-keys -t $S Enter; sleep 4; shot 1-carol-intro
$T send-keys -t $S Enter; sleep 3; shot 1-carol-menu
cp $E/drop/node1/DOOR.SYS $L/DOOR.SYS.carol
$T send-keys -t $S B; sleep 3; shot 2-carol-rules
sleep 20; shot 3-carol-countdown-done
$T send-keys -t $S Enter; sleep 3; shot 3-carol-question
$T send-keys -t $S Y; sleep 5; shot 4-carol-validated
(cd $E && node oputil.js user info "Carol Caller" | grep Groups)
until_doors(){ for i in 1 2 3 4 5; do $T capture-pane -p -t $S | grep -q 'Doors Menu' && return; $T send-keys -t $S Enter; sleep 4; shot $1-$i; done; }
until_doors 5-carol-after
$T pipe-pane -t $S
ls -la $E/drop/node1/
$T kill-session -t $S
echo "== Carol logs on again"
$L/login.sh "Carol Caller" 'Passw0rd!c7'; cp $L/screen-logon-*.txt $SC/; grep -h 'grp' $SC/screen-logon-*.txt
$T kill-session -t $S
echo "== Dave takes the door"
$L/login.sh "Dave Dialer" 'Passw0rd!d3' || exit 1
$T pipe-pane -t $S "cat > $SC/dave-door.raw"
$T send-keys -t $S -l TM; sleep 0.3; $T send-keys -t $S Enter; sleep 4; shot 7-dave-intro
$T send-keys -t $S Enter; sleep 3; shot 7-dave-menu
cp $E/drop/node1/DOOR.SYS $L/DOOR.SYS.dave
$T send-keys -t $S B; sleep 4; shot 8-dave-b
until_doors 9-dave-after
$T pipe-pane -t $S
$T kill-session -t $S
echo "== records"
(cd $E && node oputil.js user info "Carol Caller" | grep -E 'ID|Groups'; node oputil.js user info "Dave Dialer" | grep -E 'ID|Groups')
sqlite3 $E/db/user.sqlite3 'SELECT user_id, group_name FROM user_group_member ORDER BY user_id, group_name;'
cat -A $D/TMARK.LOG; od -c $D/PHONE.DAT
grep -h '"msg":"\(Executing external door\|Door exited\)' $E/logs/enigma-bbs.log | cut -c1-400
echo "== stop ENiGMA"
kill $(cat $L/enigma.pid); sleep 3; ps -p $(cat $L/enigma.pid) >/dev/null && echo "still running" || echo "stopped"
$T kill-server 2>/dev/null; true
