#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its tests need: the MinGW-w64
# cross compiler, wine (with its 32-bit part), Debian's MinGW build of zlib,
# Xvfb for the message-box tests and pefile for the checks of the built
# files. Does nothing when all of it is there.
set -euo pipefail

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386
          libz-mingw-w64-dev xvfb xauth python3-pefile dpkg-dev)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "setup-windows: installing ${missing[*]}"
# wine32 is an i386 package: the architecture must be known before the update.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
