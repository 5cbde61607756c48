#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace tarsk {

static_assert(std::endian::native == std::endian::little);

// The little-endian number at `offset`. The caller has made sure that it lies within the bytes.
template <class T>
T Load(std::span<const uint8_t> bytes, size_t offset) noexcept
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace tarsk
