#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its tests need (the list in
# scripts/packages-windows.txt). Does nothing when all of it is there.
exec "$(dirname "$0")/setup.sh" windows
