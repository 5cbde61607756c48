#!/usr/bin/env bash
# Usage: check-unpack.sh BIN
# Has the client export 20 s of two tracks, as the demo does, and scripts/unpack open it: each track's video and sound
# must decode in full, and the contact sheet must hold a picture of each.
source "$(dirname "$0")/../check-common.sh"
bin=$1

# The simulator ends with its input, that is, with this script.
coproc wine "$bin/simulator.exe"
read -r url <&"${COPROC[0]}"
wine "$bin/client.exe" export "$url" --track 0 1 --from 2024-03-01T10:00:00Z --to 2024-03-01T10:00:20Z \
    --out "$work/export.lmra" 2>/dev/null
"$(dirname "$0")/../../scripts/unpack" "$work/export.lmra" >/dev/null

cd "$work/export"
[[ $(echo *) == 'contact-sheet.png track0-Entrance.mp4 track0-Entrance.wav track1-Car-park.mp4 track1-Car-park.wav' ]]
probe() { ffprobe -v error -count_frames -show_entries "stream=$1" -of csv=p=0 "$2"; }
for track in track0-Entrance track1-Car-park; do
    ffmpeg -nostdin -v error -xerror -i $track.mp4 -i $track.wav -f null -
    [[ $(probe width,height,nb_read_frames $track.mp4) == 352,288,500 ]]
    [[ $(probe sample_rate,channels,duration $track.wav) == 8000,1,20.000000 ]]
done
# Two pictures of 320 by 240 side by side, 4 pixels apart and from the edges.
[[ $(probe width,height contact-sheet.png) == 652,248 ]]
