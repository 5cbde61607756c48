// What the plug-in does to the recorder's H.264 frames before it hands them on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/h264/FrameSize.h"

namespace tarsk {

// Gives a key frame the sample aspect ratio that belongs to its size. Returns the corrected frame, which lies in
// `buffer`, or logs a line and returns `frame` itself. `buffer` grows as needed: keep it for the next frame.
std::span<uint8_t> ItemCorrection(FrameSize size, std::span<uint8_t> frame, std::vector<uint8_t>& buffer);

// Replaces the frame's four-byte start codes with big-endian NAL unit lengths, in place.
// Logs a line for each slice that contradicts `isKeyFrame`.
void PluginPatchVideoNALUDelimiters(std::span<uint8_t> frame, bool isKeyFrame);

}  // namespace tarsk
