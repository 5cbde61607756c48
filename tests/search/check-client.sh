#!/usr/bin/env bash
# Usage: check-client.sh BIN
# Has the client run each type of search against the simulator.
set -Eeuo pipefail
trap 'echo "Failed: $BASH_COMMAND" >&2' ERR # a failed check says which it was, inside a function too (-E)
bin=$1

# The simulator ends with its input, that is, with this script.
coproc wine "$bin/simulator.exe"
read -r url <&"${COPROC[0]}"

# expect TYPE LINE
expect() {
    local output
    output=$(wine "$bin/client.exe" search "$url" --type "$1" --track 1 \
        --from 2024-03-01T10:00:00Z --to 2024-03-01T10:01:00Z)
    grep -qFx "$2" <<<"$output" || { printf 'No line "%s" in:\n%s\n' "$2" "$output" >&2; exit 1; }
}

expect timeline 'track 1 motion     ..........##########........................................'
expect event 'track 1 2024-03-01T10:00:30Z 2024-03-01T10:00:40Z contact'
expect smart 'track 1 2024-03-01T10:00:10Z 2024-03-01T10:00:20Z motion'
expect size 'track 1 2024-03-01T10:00:00Z 2024-03-01T10:01:00Z 300 KB'
expect track 'track 1 Car park'
expect log '2024-03-01T10:00:10Z type 101 record 2'

# refused TYPE: a window that ends where it begins is refused in a sentence.
refused() {
    local output
    if output=$(wine "$bin/client.exe" search "$url" --type "$1" \
        --from 2024-03-01T10:01:00Z --to 2024-03-01T10:01:00Z 2>&1); then
        printf 'A %s search took an empty window:\n%s\n' "$1" "$output" >&2
        exit 1
    fi
    grep -qF 'The time given with --to must come after that given with --from.' <<<"$output" ||
        { printf 'No refusal in:\n%s\n' "$output" >&2; exit 1; }
}

refused event
refused log
