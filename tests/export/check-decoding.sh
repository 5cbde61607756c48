#!/usr/bin/env bash
# Usage: check-decoding.sh EXPORT_SAMPLE MEDIA_FOLDER
# FFmpeg must find in an export exactly the pictures and the sound of the window.
set -Eeuo pipefail
trap 'echo "Failed: $BASH_COMMAND" >&2' ERR # a failed check says which it was, inside a function too (-E)

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
wine "$1" "$(dirname "$1")/client.exe"

decode() { ffmpeg -nostdin -v error -xerror "$@" -; }
decode -i "$2/main.h264" -vf trim=start_frame=25:end_frame=75 -fps_mode passthrough -f rawvideo >expected.yuv
(($(stat -c %s expected.yuv) == 50 * 352 * 288 * 3 / 2))

for law in alaw mulaw; do
    decode -i $law.h264 -fps_mode passthrough -f rawvideo | cmp - expected.yuv
    decode -f $law -ar 8000 -i "$2/sound.$law" -af atrim=start_sample=8000:end_sample=24000 -f s16le | cmp - $law.pcm
    [[ $(ffprobe -v error -show_entries stream=sample_aspect_ratio -of csv=p=0 $law.h264) == 12:11 ]]
done
