#!/usr/bin/env bash
# Runs a Windows program under wine as the tests expect it: a 32-bit prefix
# under build/wine (made on first use), no debug output, and a zh_CN.GBK
# locale, so that the ANSI code page is 936 as on a Chinese Windows.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$top/build/wine}
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LC_ALL=zh_CN.GBK
unset LANGUAGE
# A marker of our own: a running wineserver writes system.reg only later.
ready=$WINEPREFIX/.prefix-made
if [ ! -f "$ready" ]; then
  mkdir -p "$WINEPREFIX"
  # Only one caller makes the prefix; the others wait for it. Wine's
  # background services outlive wineboot: they get neither the lock nor
  # this script's output.
  (
    flock 9
    if [ ! -f "$ready" ]; then
      wineboot -i 9>&- </dev/null >/dev/null 2>&1
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
