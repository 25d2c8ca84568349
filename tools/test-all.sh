#!/usr/bin/env bash
# Installs what is needed, builds the three configurations and runs every
# test: native, native under AddressSanitizer + UBSan, and the Windows build
# under Wine on a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-machine.sh
status=0
for preset in native native-asan windows; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >"build-$preset.configure.log" 2>&1 || { cat "build-$preset.configure.log"; exit 1; }
  rm -f "build-$preset.configure.log"
  cmake --build --preset "$preset"
done
for preset in native native-asan windows; do
  echo "=== $preset: tests"
  ctest --preset "$preset" || status=1
done
exit $status
