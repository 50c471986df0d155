#!/bin/sh
# Prints every skipped test of the last ctest run in BUILD_DIR with the reason
# it gave (gtest's skip message, or a script's "SKIP: ..." line): ctest counts a
# skip as a pass and shows no output for it.
log=${1:?usage: skip_reasons.sh BUILD_DIR}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
/^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; next }
/: Skipped$/ { reason = ""; taking = 1; next }
/^SKIP: / { printf "skipped: %s: %s\n", name, substr($0, 7); next }
taking && /^\[  SKIPPED \]/ { printf "skipped: %s: %s\n", name, reason; taking = 0; next }
taking { reason = reason (reason == "" ? "" : " ") $0 }
' "$log"
