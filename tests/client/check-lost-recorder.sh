#!/usr/bin/env bash
# Usage: check-lost-recorder.sh BIN COMMAND [OPTION...]
# Has the client save video while the recorder stops inside a frame and then goes away for good. The client must keep
# what came, and fail with a sentence that says so.
source "$(dirname "$0")/../check-common.sh"
bin=$1 command=$2

coproc recorder { wine "$bin/simulator.exe"; }
read -r url <&"${recorder[0]}"
[[ $command == live ]] && streams=realmonitor || streams=playBack
echo "stall 0 1 $streams" >&"${recorder[1]}"
read -r answer <&"${recorder[0]}"
[[ $answer == stalling ]]

wine "$bin/client.exe" "$command" "$url" "${@:3}" --out "$work/saved.h264" >"$work/out" 2>"$work/err" &
client=$!
read -r answer <&"${recorder[0]}"
[[ $answer == stalled ]]
input=${recorder[1]}
exec {input}>&- # the simulator ends with its input

status=0
wait $client || status=$?
cat "$work/out" "$work/err"
((status == 1))
grep -qx '[1-9][0-9]* frames' "$work/out"
grep -qxF "client $command failed: The connection to the recorder was lost, and had not come back at the end." \
    "$work/err"
