#!/usr/bin/env bash
# Usage: check-progress.sh BIN
# Outside a terminal, progress comes as a line for each tenth, with no carriage return; a search prints its results
# between those lines, as it finds them.
source "$(dirname "$0")/../check-common.sh"
bin=$1

# The simulator ends with its input, that is, with this script.
coproc wine "$bin/simulator.exe"
read -r url <&"${COPROC[0]}"
bar='^\[[# ]+\] +[0-9]+%$'
wine_notes='^[0-9a-f]{4}:(warn|err|fixme|trace):' # of Wine itself, as the tests ask for some

wine "$bin/client.exe" export "$url" --track 0 1 --from 2024-03-01T10:00:00Z --to 2024-03-01T10:00:20Z \
    --out "$work/export.lmra" 2>&1 >/dev/null | grep -vE "$wine_notes" >"$work/export"
awk -v bar="$bar" '$0 !~ bar { exit 1 }' "$work/export"
[[ $(tail -n 1 "$work/export") == *' 100%' ]]
(($(wc -l <"$work/export") <= 11))

# Four tracks, each reported when searched.
wine "$bin/client.exe" search "$url" --type event --from 2024-03-01T10:00:00Z --to 2024-03-01T10:01:00Z \
    2>&1 | grep -vE "$wine_notes" >"$work/search"
awk -v bar="$bar" '$0 !~ bar && !/^track / { exit 1 }' "$work/search"
awk -v bar="$bar" '$0 ~ bar { progress++ } /^track 0 / && progress == 0 { first++ } /^track 3 / && progress == 3 { last++ }
    END { exit !(first && last) }' "$work/search"
