#pragma once

#include <cstdint>
#include <vector>

namespace tarsk::h264 {

// Appends a NAL unit's payload to `bytes`, and escapes it on the way.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& bytes) noexcept : m_bytes(bytes) {}

    void WriteFlag(bool flag);                       // u(1)
    void WriteBits(unsigned count, uint32_t value);  // u(n), n up to 32
    void WriteRbspTrailingBits();

private:
    void FlushByte();

    std::vector<uint8_t>& m_bytes;
    uint8_t m_byte = 0;
    unsigned m_bitsInByte = 0;
    unsigned m_zeroBytes = 0;
};

}  // namespace tarsk::h264
