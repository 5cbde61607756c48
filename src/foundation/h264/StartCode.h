#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarsk::h264 {

inline constexpr std::array<uint8_t, 3> kStartCode{0, 0, 1};
inline constexpr std::array<uint8_t, 4> kLongStartCode{0, 0, 0, 1};

// The offsets of a frame's four-byte start codes, in order, as a pass that reads each byte for another reason finds
// them. A frame with more than it can hold has to be searched again.
class StartCodeList {
public:
    static constexpr size_t kCapacity = 64;

    void Add(size_t offset) noexcept
    {
        if (m_count < kCapacity)
            m_offsets[m_count] = static_cast<uint32_t>(offset);
        ++m_count;
    }

    bool IsComplete() const noexcept { return m_count <= kCapacity; }
    std::span<const uint32_t> Offsets() const noexcept { return std::span(m_offsets).first(m_count); }

private:
    std::array<uint32_t, kCapacity> m_offsets{};
    size_t m_count = 0;
};

// The offset of the first such start code that begins at or after `from`; the size of `bytes` when there is none.
size_t FindStartCode(std::span<const uint8_t> bytes, size_t from) noexcept;
size_t FindLongStartCode(std::span<const uint8_t> bytes, size_t from) noexcept;

}  // namespace tarsk::h264
