#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the native tests under
# AddressSanitizer + UBSan, and the Windows build under Wine on a private Xvfb
# display. The plain native build runs the same tests without the sanitizers
# (the quick loop while working, see the README); building it here as well
# would only add minutes to every CI run.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each phase says how long the run has taken so far, so a slow CI run shows
# where its time went.
phase() { echo "=== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }
phase "setup"
bash tools/setup-machine.sh
status=0
for preset in native-asan windows; do
  phase "$preset: configure and build"
  cmake --preset "$preset" >"build-$preset.configure.log" 2>&1 || { cat "build-$preset.configure.log"; exit 1; }
  rm -f "build-$preset.configure.log"
  cmake --build --preset "$preset"
done
for preset in native-asan windows; do
  phase "$preset: tests"
  ctest --preset "$preset" || status=1
done
phase "done"
exit $status
