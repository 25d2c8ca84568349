#!/usr/bin/env bash
# Runs each benchmark program with ORBA (native build), Lua 5.4 and
# Python 3, best of N runs (default 3), and prints a table: CPU seconds
# (user + system, so a busy machine disturbs the figures less than wall
# time would) per program and ORBA's ratio to each peer; then the wall
# time of examples/hello.OBX from start to end (best of N), the start-up
# figure.
#   bench/run-programs.sh [N]
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ -n "${ORBA:-}" ] && ORBA=$(realpath "$ORBA")
cd "$here/programs"
runs=${1:-3}
orba=$(realpath "${ORBA:-../../build/native/bin/orba}")
lua=$(command -v lua5.4 || echo lua5.4)
python=$(command -v python3 || echo python3)
timing=$(mktemp)
trap 'rm -f "$timing"' EXIT

best() {  # best CPU time of "$@" over $runs runs, in seconds
  local best=""
  for _ in $(seq 1 "$runs"); do
    local t
    /usr/bin/time -o "$timing" -f "%U %S" "$@" >/dev/null 2>&1 || { echo "fail"; return; }
    t=$(awk '{print $1 + $2}' "$timing")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

printf '%-10s %9s %9s %9s %11s %14s\n' program orba lua5.4 python3 orba/lua python/orba
for program in loop fib strings arrays hash; do
  o=$(best "$orba" "$program.OBX")
  l=$(best "$lua" "$program.lua")
  p=$(best "$python" "$program.py")
  if [ "$o" = fail ]; then
    printf '%-10s %9s %9s %9s %11s %14s\n' "$program" fail "$l" "$p" - -
  else
    printf '%-10s %9s %9s %9s %11.2f %14.2f\n' "$program" "$o" "$l" "$p" \
      "$(echo "$o / $l" | bc -l)" "$(echo "$p / $o" | bc -l)"
  fi
done

hello=$(realpath ../../examples/hello.OBX)
best_ms=""
best_cpu=""
for _ in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  /usr/bin/time -o "$timing" -f "%U %S" "$orba" "$hello" >/dev/null 2>&1 || { best_ms=fail; break; }
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  cpu=$(awk '{printf "%d", ($1 + $2) * 1000}' "$timing")
  if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  if [ -z "$best_cpu" ] || [ "$cpu" -lt "$best_cpu" ]; then best_cpu=$cpu; fi
done
# On a busy machine the wall time counts the waits for a processor too.
printf '%-10s %6s ms wall, %s ms CPU (start to end, best of %s)\n' hello "$best_ms" "$best_cpu" "$runs"
