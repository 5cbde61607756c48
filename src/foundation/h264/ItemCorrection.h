// What the plug-in does to the recorder's H.264 frames before it hands them on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/h264/FrameSize.h"
#include "foundation/h264/StartCode.h"

namespace tarsk {

// Gives every SPS of a frame of one of the recorder's analogue sizes the shape of its pixels; frames of any other size
// have square ones, and stay as they are. A frame is looked at when it is a key frame or carries an SPS without a VUI,
// since a decoder starts again at each SPS that differs from the last. Returns the corrected frame, which lies in
// `buffer`, or `frame` itself, and then logs a line when it looked at the frame. `buffer` grows as needed: keep it
// for the next frame.
std::span<uint8_t> ItemCorrection(FrameSize size, std::span<uint8_t> frame, bool isKeyFrame,
                                  std::vector<uint8_t>& buffer);

// Replaces the frame's four-byte start codes with big-endian NAL unit lengths, in place, at those of `startCodes` when
// they are given. Logs a line for each slice that contradicts `isKeyFrame`.
void PluginPatchVideoNALUDelimiters(std::span<uint8_t> frame, bool isKeyFrame,
                                    const h264::StartCodeList* startCodes = nullptr);

}  // namespace tarsk
