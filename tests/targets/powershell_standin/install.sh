#!/usr/bin/env bash
# Puts the PowerShell stand-in at PowerShell's place in the Wine test prefix
# (install EXE), or Wine's own stub back (remove).
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
state=${ORBA_WINE_DIR:-$repo/build/wine}/state.sh
[ -f "$state" ] || { echo "install.sh: the Wine environment is not started"; exit 1; }
. "$state"
target=$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe
case "${1:-}" in
  install)
    mkdir -p "$(dirname "$target")"
    [ -f "$target" ] && [ ! -f "$target.wine" ] && mv "$target" "$target.wine"
    cp "$2" "$target" ;;
  remove)
    if [ -f "$target.wine" ]; then mv -f "$target.wine" "$target"; else rm -f "$target"; fi ;;
  *) echo "usage: $0 install EXE | remove"; exit 2 ;;
esac
