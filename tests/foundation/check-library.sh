#!/usr/bin/env bash
# TarskProxy.dll is a 64-bit library that needs only Windows, and regsvr32 can add and remove it.
set -euxo pipefail

headers=$(x86_64-w64-mingw32-objdump -p TarskProxy.dll)
grep -q 'PE32+' <<<"$headers"

system='advapi32|bcrypt|crypt32|iphlpapi|kernel32|msvcrt|ole32|oleaut32|user32|winmm|ws2_32'
[[ -z $(grep 'DLL Name:' <<<"$headers" | grep -viE ": ($system)\.dll$") ]]

exports=$(sed -n '/Ordinal\/Name Pointer\] Table/,/^$/s/.*[0-9]\] //p' <<<"$headers" | xargs)
[[ $exports == 'DllCanUnloadNow DllGetClassObject DllMain DllRegisterServer DllUnregisterServer' ]]

is_registered() { wine reg query 'HKCR\QOR.Morvane.ProxyCore\CLSID' >/dev/null; }
wine regsvr32 /s /u TarskProxy.dll
is_registered && exit 1
wine regsvr32 /s TarskProxy.dll
is_registered
