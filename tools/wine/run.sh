#!/usr/bin/env bash
# Runs one Windows program under Wine in the environment of env.sh, with a
# time limit. Wine's output goes through files, never through our caller's
# pipes, so a lingering wineserver cannot keep a test's pipes open.
#   run.sh PROGRAM.exe [ARGS...]      (ORBA_WINE_TIMEOUT seconds, default 120)
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
state=${ORBA_WINE_DIR:-$repo/build/wine}/state.sh
if [ ! -f "$state" ]; then
  echo "run.sh: the Wine environment is not started (tools/wine/env.sh start)" >&2
  exit 125
fi
. "$state"
# A test of a machine without sound turns Wine's audio drivers off.
[ -n "${ORBA_WINE_NO_AUDIO:-}" ] && export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv=d"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
timeout -k 5 "${ORBA_WINE_TIMEOUT:-120}" /usr/lib/wine/wine64 "$@" >"$out" 2>"$err" < /dev/null
rc=$?
cat "$out"
cat "$err" >&2
[ $rc -eq 124 ] && echo "run.sh: timed out after ${ORBA_WINE_TIMEOUT:-120} s: $*" >&2
exit $rc
