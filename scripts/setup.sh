#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when missing.
set -euo pipefail

packages=(cmake ninja-build g++ clang-14 libclang-rt-14-dev libboost-program-options-dev
          liblzma-dev zlib1g-dev libgcrypt20-dev googletest libgtest-dev libbenchmark-dev
          python3 xz-utils locales)
packages+=(libmaxminddb-dev mmdb-bin python3-maxminddb nginx libnginx-mod-http-geoip2)  # tests: MaxMind DB readers
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A GBK locale, for the tests of a GBK console (and wine's code page 936).
# Listed in /etc/locale.gen, so that a later package install, which
# regenerates the locale archive from that list, keeps it.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.gbk'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  if ! grep -qx 'zh_CN.GBK GBK' /etc/locale.gen 2>/dev/null; then
    echo 'zh_CN.GBK GBK' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null || echo "setup: no GBK locale; its tests will skip"
fi

# The 32-bit Windows build: cross compiler, wine and what its tests use.
"$(dirname "$0")/setup-windows.sh"
