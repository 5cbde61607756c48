#!/usr/bin/env bash
# Usage: check-package.sh BUILD VERSION
# Packs the build as scripts/package does, and checks that the ZIP, named by the version, holds the DLL of that
# version, its symbols, the notices and the install text, and that the DLL needs only Windows.
set -euo pipefail

build=$1 version=$2 name=TarskProxy-$2-win64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
(cd "$work" && cmake -E tar xf "out/$name.zip")
cd "$work/$name"
listing=$(find . -type f | sort | xargs)
[[ $listing == './INSTALL.txt ./THIRD-PARTY-NOTICES.txt ./TarskProxy.dll ./TarskProxy.dll.debug' ]] ||
    { echo "The package holds $listing." >&2; exit 1; }

"$(dirname "$0")/../check-system-imports.sh" TarskProxy.dll
strings -el TarskProxy.dll | grep -qxF "$version"
x86_64-w64-mingw32-objdump -s -j .gnu_debuglink TarskProxy.dll | grep -q 'TarskProxy.dll.d'
x86_64-w64-mingw32-objdump -h TarskProxy.dll.debug | grep -q '\.debug_info'

# Each licence whole, as its source gives it.
for text in 'Apache License' 'END OF TERMS AND CONDITIONS' 'Permission is hereby granted, free of charge' \
    'winpthreads' 'GCC Runtime Library Exception'; do
    grep -qF "$text" THIRD-PARTY-NOTICES.txt || { echo "The notices lack \"$text\"." >&2; exit 1; }
done
grep -qF "TarskProxy $version" INSTALL.txt
