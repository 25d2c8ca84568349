#!/usr/bin/env bash
# Prepares and tears down what the Windows build's tests need:
#   env.sh start   Xvfb on a free display, a Wine prefix of our own
#                  (Windows 10, 1280x1024 virtual desktop), a persistent
#                  wineserver. Writes the settings to $ORBA_WINE_STATE.
#   env.sh stop    stops exactly what `start` started.
#   env.sh shell   prints the environment lines (for `eval`).
# Only processes we started are stopped: Xvfb by its pid, and
# `wineserver -k` for our own prefix.
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
state_dir=${ORBA_WINE_DIR:-$repo/build/wine}
state=$state_dir/state.sh
prefix=$state_dir/prefix
log=$state_dir/log
mkdir -p "$state_dir" "$log"

wine_env() {
  export WINEPREFIX=$prefix WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine64 \
         WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
}

# Wine's drive Z: is the Unix root.
winepath_of() { printf 'Z:%s' "$1" | tr / '\\'; }

free_display() {
  for n in $(seq 90 150); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then echo $n; return; fi
  done
  echo 199
}

start() {
  if [ -f "$state" ]; then
    . "$state"
    if [ -n "${ORBA_XVFB_PID:-}" ] && kill -0 "$ORBA_XVFB_PID" 2>/dev/null; then
      echo "wine environment already running on $DISPLAY"; return 0
    fi
  fi
  local n; n=$(free_display)
  setsid Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >"$log/xvfb.log" 2>&1 < /dev/null &
  local xpid=$!
  for _ in $(seq 1 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  [ -e /tmp/.X11-unix/X$n ] || { echo "Xvfb did not start on :$n"; cat "$log/xvfb.log"; return 1; }
  export DISPLAY=:$n
  wine_env
  if [ ! -f "$prefix/system.reg" ]; then
    echo "creating Wine prefix in $prefix (once)"
    timeout 180 wineboot -i >"$log/wineboot.log" 2>&1 < /dev/null || { echo "wineboot failed"; cat "$log/wineboot.log"; return 1; }
    timeout 60 wineserver -w
    timeout 60 /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine' /v Version /d win10 /f >>"$log/reg.log" 2>&1 < /dev/null
    timeout 60 /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >>"$log/reg.log" 2>&1 < /dev/null
    timeout 60 /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >>"$log/reg.log" 2>&1 < /dev/null
    timeout 60 wineserver -w
  fi
  # Wine's virtual desktop also in a prefix made elsewhere: without it (and
  # without a window manager) every closing window lingers, hidden, for 2 s
  # while Wine waits for a window manager to confirm it is gone.
  if ! grep -q '"Desktop"="Default"' "$prefix/user.reg" 2>/dev/null; then
    timeout 60 /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >>"$log/reg.log" 2>&1 < /dev/null
    timeout 60 /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >>"$log/reg.log" 2>&1 < /dev/null
    timeout 60 wineserver -w
  fi
  # Japanese glyphs: the Japanese system fonts are replaced by IPA fonts
  # (fonts-ipafont-gothic), so Japanese captions and text show in tests.
  if [ ! -f "$prefix/japanese-fonts.done" ]; then
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"MS Gothic"="IPAGothic"\r\n"MS UI Gothic"="IPAGothic"\r\n"MS PGothic"="IPAPGothic"\r\n"\xef\xbc\xad\xef\xbc\xb3 \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf"="IPAGothic"\r\n"\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf"="IPAPGothic"\r\n' \
      | iconv -f UTF-8 -t UTF-16 > "$state_dir/japanese-fonts.reg"
    timeout 60 /usr/lib/wine/wine64 regedit /S "$(winepath_of "$state_dir/japanese-fonts.reg")" >>"$log/reg.log" 2>&1 < /dev/null \
      && touch "$prefix/japanese-fonts.done"
    timeout 60 wineserver -w
  fi
  # A persistent server started here, with its output in files, so that no
  # later Wine process hands our pipes to a server that outlives it.
  setsid wineserver -p >"$log/wineserver.log" 2>&1 < /dev/null &
  sleep 0.3
  cat >"$state" <<EOS
export DISPLAY=:$n
export ORBA_XVFB_PID=$xpid
export WINEPREFIX=$prefix WINEDEBUG=-all WINELOADER=/usr/lib/wine/wine64
export WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
EOS
  echo "wine environment ready on :$n"
}

stop() {
  [ -f "$state" ] || return 0
  . "$state"
  timeout 30 wineserver -k >/dev/null 2>&1 < /dev/null
  if [ -n "${ORBA_XVFB_PID:-}" ]; then kill "$ORBA_XVFB_PID" 2>/dev/null; fi
  rm -f "$state"
  echo "wine environment stopped"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  shell) [ -f "$state" ] && cat "$state" ;;
  *) echo "usage: $0 start|stop|shell"; exit 2 ;;
esac
