#!/bin/sh
# Run by the door after each decision (--on-result); the outcome is in
# TMARK_OUTCOME, the caller's user number (door.sys line 26) in
# TMARK_USER_NUMBER. A validated caller gets auto-validation 1 (wwivconfig,
# Auto-Validation Level Configuration, ALT-F1): its SL, DSL, AR and DAR.
# WWIV reads the user record again when the chain ends.
WWIV_HOME=${WWIV_HOME:-/home/wwiv}
[ "$TMARK_OUTCOME" = validated ] || exit 0
cd "$WWIV_HOME" || exit 1
exec ./wwivutil users asv --user="$TMARK_USER_NUMBER" --asv=1
