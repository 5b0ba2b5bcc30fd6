#!/bin/sh
# Run by the door after each decision (--on-result): a validated caller
# joins the group "validated" (give that group the access the board wants);
# ENiGMA reads the groups at the caller's next log-on.
ENIGMA_HOME=${ENIGMA_HOME:-/home/enigma/enigma-bbs}
[ "$TMARK_OUTCOME" = validated ] || exit 0
cd "$ENIGMA_HOME" || exit 1
exec ./oputil.js user group "$TMARK_USER_NUMBER" +validated
