#!/bin/sh
# Run by the door after each decision (--on-result); the outcome is in
# TMARK_OUTCOME and the caller's user number, from DOOR.SYS, in
# TMARK_USER_NUMBER. A validated caller gets auto-validation setting 1
# (wwivconfig, Auto-Validation Data); WWIV re-reads the user record after
# the chain.
[ "$TMARK_OUTCOME" = validated ] || exit 0
cd "${WWIV:-/home/wwiv}" || exit 1
exec ./wwivutil users asv --user="$TMARK_USER_NUMBER" --asv=1
