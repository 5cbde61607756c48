#!/usr/bin/env bash
# Usage: [SIMULATOR_OPTIONS=...] check-saved-video.sh BIN CLIP COMMAND [OPTION...]
# Has the client save video from the simulator. FFmpeg must decode it without a complaint to consecutive pictures of
# the simulator's clip, and find the aspect ratio that the clip lacks.
source "$(dirname "$0")/../check-common.sh"
bin=$1 clip=$2 command=$3

# The simulator ends with its input, that is, with this script.
# shellcheck disable=SC2086 # the options are words
coproc wine "$bin/simulator.exe" ${SIMULATOR_OPTIONS:-}
read -r url <&"${COPROC[0]}"
wine "$bin/client.exe" "$command" "$url" "${@:4}" --out "$work/saved.h264"

pictures() { ffmpeg -nostdin -v error -xerror -err_detect explode -i "$1" -f framemd5 - | awk '!/^#/ { print $NF }'; }
ratio() { ffprobe -v error -show_entries stream=sample_aspect_ratio -of csv=p=0 "$1"; }
fail() { echo "$1" >&2 && exit 1; }

pictures "$clip" >"$work/clip"
pictures "$work/saved.h264" >"$work/saved"
awk 'NR == FNR { place[$1] = size++; next }
     !($1 in place) || (FNR > 1 && place[$1] != (last + 1) % size) { print "Picture " FNR " is wrong."; exit 1 }
     { last = place[$1] }' "$work/clip" "$work/saved"
(($(wc -l <"$work/saved") >= 10)) || fail "Too few pictures were saved."
[[ $(ratio "$clip") != 12:11 && $(ratio "$work/saved.h264") == 12:11 ]] || fail "The aspect ratio was not corrected."
