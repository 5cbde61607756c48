// What the host is told about a frame in a stream item's metadata.
#pragma once

#include <cstdint>

namespace tarsk {

// The host's item flags for the three lowest flags of a frame.
constexpr uint32_t MapItemFlags(uint32_t frameFlags) noexcept
{
    return (frameFlags & 1 ? 0x2 : 0) | (frameFlags & 2 ? 0x10 : 0) | (frameFlags & 4 ? 0x100 : 0);
}

// A frame's size relative to its uncompressed picture; 0 without a picture size.
constexpr float ComputeStreamRate(uint32_t width, uint32_t height, uint32_t length) noexcept
{
    constexpr double kBytesPerPixel = 2;
    return width == 0 || height == 0 ? 0.0F : static_cast<float>(length / (kBytesPerPixel * width * height));
}

}  // namespace tarsk
