#!/usr/bin/env bash
# Usage: check-system-imports.sh DLL
# Succeeds when the DLL is a 64-bit library that imports from Windows' own DLLs alone.
set -euo pipefail

headers=$(x86_64-w64-mingw32-objdump -p "$1")
grep -q 'PE32+' <<<"$headers"

system='advapi32|bcrypt|crypt32|iphlpapi|kernel32|msvcrt|ole32|oleaut32|user32|winmm|ws2_32'
others=$(grep 'DLL Name:' <<<"$headers" | grep -viE ": ($system)\.dll$" || true)
[[ -z $others ]] || { echo "$1 imports from more than Windows: $others" >&2; exit 1; }
