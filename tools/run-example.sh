#!/usr/bin/env bash
# Installs what is needed, builds, and runs a script: natively with `orba`
# and as ORBA.exe under Wine.   tools/run-example.sh [SCRIPT.OBX]
set -euo pipefail
cd "$(dirname "$0")/.."
script=${1:-examples/hello.OBX}
bash tools/setup-machine.sh
for preset in native windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target orba >/dev/null
done
echo "=== orba $script"
build/native/bin/orba "$script"
echo "=== ORBA.exe $script (Wine)"
tools/wine/env.sh start >/dev/null
trap 'tools/wine/env.sh stop >/dev/null' EXIT
tools/wine/run.sh build/windows/bin/ORBA.exe "$script"
