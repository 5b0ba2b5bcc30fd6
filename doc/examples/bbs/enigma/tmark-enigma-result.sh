#!/bin/sh
# Run by the door after each decision (--on-result): a validated caller
# joins the group "validated" (give it the access the board wants).
[ "$TMARK_OUTCOME" = validated ] || exit 0
cd "${ENIGMA:-/home/enigma/enigma-bbs}" || exit 1
exec ./oputil.js user group "$ENIGMA_USER" +validated
