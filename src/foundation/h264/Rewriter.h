// The recorder's sequence parameter sets carry no VUI, or one without the aspect ratio, so a decoder would take its
// pixels for squares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/h264/AspectRatio.h"
#include "foundation/h264/Diagnostics.h"

namespace tarsk::h264 {

// An output this much larger than the frame has room for the rewrite of every SPS and PPS that a stream can have.
inline constexpr size_t kRewriteHeadroom = 1024;

struct H264CorrectContext {
    std::span<const uint8_t> frame;  // Annex B
    std::span<uint8_t> output;       // does not overlap the frame
    AspectRatio sar;
};

struct H264CorrectResult {
    Status status = Status::Ok;
    std::span<uint8_t> frame;  // the start of the output; empty when nothing was rewritten
};

// Writes the frame's parameter sets, each SPS that does not state the sample aspect ratio given one, in a VUI of its
// own or in the one it has, and then all that follows the last of them. Other NAL units before that point are left out.
// Status::VuiPresent: the last SPS states a ratio already.
// A frame without an SPS or a PPS, or a ratio with a part of 0, is not rewritten, with Status::Ok.
H264CorrectResult enc_h264Correct(const H264CorrectContext& context);

}  // namespace tarsk::h264
