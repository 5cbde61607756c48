#!/usr/bin/env bash
# Usage: check-command-line.sh BIN
# The client must refuse each wrong use with a sentence and status 2 before it connects, and explain itself on --help.
set -Eeuo pipefail
trap 'echo "Failed: $BASH_COMMAND" >&2' ERR # a failed check says which it was, inside a function too (-E)
bin=$1
url=http://admin:secret@192.0.2.99 # nothing answers there, so a use that is not refused fails otherwise
from=2024-03-01T10:00:00Z to=2024-03-01T10:01:00Z

# refuses SENTENCE WORD...
refuses() {
    local status=0 error
    error=$(wine "$bin/client.exe" "${@:2}" 2>&1 >/dev/null) || status=$?
    ((status == 2)) && [[ $'\n'$error == *$'\n'"$1"* ]] || # a line of its own, after any of Wine's
        { printf 'client %s gave status %d and:\n%s\n' "${*:2}" $status "$error" >&2; exit 1; }
}

refuses 'There is no option --tracks.' search $url --type track --from $from --to $to --tracks 1
refuses '--input takes one value.' live $url --input 1 2 --seconds 3 --out x.h264
refuses '--input takes a whole number of at least 1.' live $url --input 0 --seconds 3 --out x.h264
refuses '--input takes a whole number.' live $url --input one --seconds 3 --out x.h264
refuses '--seconds takes a whole number of at least 1.' live $url --input 1 --seconds 0 --out x.h264
refuses '--seconds takes a whole number of at least 1.' replay $url --track 0 --from $from --seconds -5 --out x.h264
refuses '--seconds takes a whole number of at least 1.' discover --seconds 0
refuses '--rate takes a percentage other than 0.' replay $url --track 0 --from $from --seconds 3 --rate 0 --out x.h264
refuses '--out needs a value.' live $url --input 1 --seconds 3
refuses '--track needs a value.' export $url --track --from $from --to $to --out x.lmra
refuses '--cross-subnet takes no value.' discover --cross-subnet yes --seconds 3
refuses "\"$url\" belongs to no option." discover $url --seconds 3
refuses 'One URL is needed.' info
refuses 'A time reads like 2024-03-01T10:00:00Z.' search $url --type event --from 2024-03-01 --to $to
refuses 'There is no such type of search.' search $url --type events --from $from --to $to
refuses 'There is no command inf.' inf $url

help=$(wine "$bin/client.exe" --help)
grep -qF 'http[s]://user:password@host[:port]' <<<"$help"
grep -qF 'client replay URL --track N --from TIME --seconds S [--rate PERCENT] --out FILE' <<<"$help"
[[ $(wine "$bin/client.exe" live --help) == 'client live URL --input N --seconds S --out FILE'* ]]
