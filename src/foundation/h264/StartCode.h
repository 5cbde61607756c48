#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarsk::h264 {

inline constexpr std::array<uint8_t, 3> kStartCode{0, 0, 1};
inline constexpr std::array<uint8_t, 4> kLongStartCode{0, 0, 0, 1};

// The offset of the first such start code that begins at or after `from`; the size of `bytes` when there is none.
size_t FindStartCode(std::span<const uint8_t> bytes, size_t from) noexcept;
size_t FindLongStartCode(std::span<const uint8_t> bytes, size_t from) noexcept;

}  // namespace tarsk::h264
