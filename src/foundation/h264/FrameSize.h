#pragma once

#include <cstdint>

namespace tarsk {

// The size of a picture in pixels.
struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const FrameSize&) const = default;
};

}  // namespace tarsk
