#!/usr/bin/env bash
# TarskProxy.dll is a 64-bit library that needs only Windows, and regsvr32 can add and remove it.
set -euxo pipefail

"$(dirname "$0")/../check-system-imports.sh" TarskProxy.dll

headers=$(x86_64-w64-mingw32-objdump -p TarskProxy.dll)
exports=$(sed -n '/Ordinal\/Name Pointer\] Table/,/^$/s/.*[0-9]\] //p' <<<"$headers" | xargs)
[[ $exports == 'DllCanUnloadNow DllGetClassObject DllMain DllRegisterServer DllUnregisterServer' ]]

is_registered() { wine reg query 'HKCR\QOR.Morvane.ProxyCore\CLSID' >/dev/null; }
wine regsvr32 /s /u TarskProxy.dll
is_registered && exit 1
wine regsvr32 /s TarskProxy.dll
is_registered
