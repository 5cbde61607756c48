#pragma once

#include <cstdint>

namespace tarsk {

// Channels count from 0; bit n of a mask stands for channel n.
inline constexpr uint32_t kMaxChannels = 16;

// No bit for a number that a mask cannot hold, so the number may come from a host or a recorder.
constexpr uint32_t Bit(int64_t number) noexcept
{
    return number >= 0 && number < 32 ? uint32_t{1} << number : 0;
}

constexpr bool HasBit(uint32_t mask, int64_t number) noexcept
{
    return (mask & Bit(number)) != 0;
}

// The mask of the channels 0 to count - 1.
constexpr uint32_t AllChannels(uint32_t count) noexcept
{
    return Bit(count) - 1;
}

}  // namespace tarsk
