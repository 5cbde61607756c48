#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarsk::h264 {

// Reads the syntax elements of a NAL unit's payload, and unescapes only the bytes that it gets to.
// A read that reaches the rbsp_stop_one_bit or meets a bad value fails the reader; from then on all reads give 0.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> payload) noexcept;

    bool ReadFlag() noexcept;                             // u(1)
    uint32_t ReadBits(unsigned count) noexcept;           // u(n), n up to 32
    uint32_t ReadUe(uint32_t max = UINT32_MAX) noexcept;  // ue(v)
    int32_t ReadSe() noexcept;                            // se(v)

    bool MoreRbspData() const noexcept;
    bool Failed() const noexcept { return m_failed; }

    // Emulation-prevention bytes do not count.
    size_t BitsRead() const noexcept { return m_bitsRead; }

private:
    void NextByte() noexcept;

    std::span<const uint8_t> m_payload;
    size_t m_stopBit;
    size_t m_byte = 0;
    size_t m_bitsRead = 0;
    bool m_failed = false;
};

}  // namespace tarsk::h264
