#pragma once

#include <cstdint>
#include <optional>

#include "foundation/h264/FrameSize.h"

namespace tarsk::h264 {

struct AspectRatio {
    uint16_t width = 0;
    uint16_t height = 0;
};

// The shape of a pixel in the recorder's frames of this size; 0 : 0 for a size that is not one of its analogue ones.
AspectRatio SampleAspectRatioOf(FrameSize size) noexcept;

// In lowest terms; nothing when either part is 0.
std::optional<AspectRatio> Reduce(AspectRatio ratio) noexcept;

}  // namespace tarsk::h264
