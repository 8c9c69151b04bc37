#!/usr/bin/env bash
# scripts/setup.sh [main|tests|windows]: installs from Debian's packages
# what one purpose needs, when missing. Each purpose has its list in
# scripts/packages-<purpose>.txt: main for the main job (scripts/run-main.sh);
# tests for the tests (scripts/run-tests.sh), which use the main job's and
# the Windows lists as well, and a zh_CN.GBK locale; windows for the
# Windows build alone. Without an argument: tests, that is everything.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
purpose=${1:-tests}
case "$purpose" in
  main) lists=(main) ;;
  tests) lists=(main tests windows) ;;
  windows) lists=(windows) ;;
  *) echo "setup: unknown purpose $purpose (main, tests or windows)" >&2; exit 2 ;;
esac

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for list in "${lists[@]}"; do
  while read -r package command _; do
    [ -n "$package" ] && [ "${package:0:1}" != "#" ] || continue
    if [ -n "$command" ] && command -v "$command" >/dev/null 2>&1; then continue; fi
    installed "$package" || missing+=("$package")
  done <"$here/packages-$list.txt"
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  # An i386 package (wine32) needs the architecture known before the update.
  if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# A GBK locale, for the tests of a GBK console (and wine's code page 936).
# Listed in /etc/locale.gen, so that a later package install, which
# regenerates the locale archive from that list, keeps it.
if [ "$purpose" = tests ] && ! locale -a 2>/dev/null | grep -qix 'zh_CN.gbk'; then
  if ! grep -qx 'zh_CN.GBK GBK' /etc/locale.gen 2>/dev/null; then
    echo 'zh_CN.GBK GBK' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null || echo "setup: no GBK locale; its tests will skip"
fi
