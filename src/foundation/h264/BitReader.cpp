/*
 * Reads bits from a payload that is still escaped, with every read going through ReadFlag, which
 * alone checks for the end. m_byte is a position in the escaped bytes, while m_bitsRead counts
 * unescaped bits and supplies the position within the byte.
 */
#include "foundation/h264/BitReader.h"

#include <bit>
#include <climits>

#include "foundation/h264/NalUnit.h"

namespace tarsk::h264 {
namespace {

// Keeps codeNum within 32 bits: with 31 zeros it is at most 2^32 - 2.
constexpr unsigned kMaxLeadingZeroBits = 31;

// Two bytes ending in 0xA0 give 16 - 1 - 5 = 10, so bits 0 to 9 can be read. A result of 0 makes
// the first read fail.
size_t FindStopBit(std::span<const uint8_t> payload) noexcept
{
    if (payload.empty() || payload.back() == 0)
        return 0;
    return payload.size() * CHAR_BIT - 1 - static_cast<size_t>(std::countr_zero(payload.back()));
}

}  // namespace

BitReader::BitReader(std::span<const uint8_t> payload) noexcept : m_payload(payload), m_stopBit(FindStopBit(payload)) {}

bool BitReader::ReadFlag() noexcept
{
    if (!MoreRbspData()) {
        m_failed = true;
        return false;
    }
    const bool bit = (m_payload[m_byte] & (0x80 >> m_bitsRead % CHAR_BIT)) != 0;
    if (++m_bitsRead % CHAR_BIT == 0)
        NextByte();
    return bit;
}

uint32_t BitReader::ReadBits(unsigned count) noexcept
{
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = value << 1 | uint32_t{ReadFlag()};
    return m_failed ? 0 : value;
}

uint32_t BitReader::ReadUe(uint32_t max) noexcept
{
    unsigned leadingZeroBits = 0;
    // A failed reader returns false each time, so the limit also ends this loop.
    while (!ReadFlag()) {
        if (++leadingZeroBits > kMaxLeadingZeroBits) {
            m_failed = true;
            return 0;
        }
    }
    // The bits 00101 have two leading zeros, so this is 4 - 1 + 1 = 4.
    const uint32_t codeNum = (uint32_t{1} << leadingZeroBits) - 1 + ReadBits(leadingZeroBits);
    if (codeNum > max)
        m_failed = true;
    return m_failed ? 0 : codeNum;
}

int32_t BitReader::ReadSe() noexcept
{
    const uint32_t codeNum = ReadUe();
    const auto magnitude = static_cast<int32_t>(codeNum / 2 + codeNum % 2);
    // A codeNum of 3 gives 2, and 4 gives -2.
    return codeNum % 2 != 0 ? magnitude : -magnitude;
}

bool BitReader::MoreRbspData() const noexcept
{
    return !m_failed && m_byte * CHAR_BIT + m_bitsRead % CHAR_BIT < m_stopBit;
}

void BitReader::NextByte() noexcept
{
    // The stop bit lies ahead, so there is a next byte.
    ++m_byte;
    if (m_byte >= 2 && m_payload[m_byte] == kEmulationPreventionByte && m_payload[m_byte - 1] == 0 &&
        m_payload[m_byte - 2] == 0)
        ++m_byte;
}

}  // namespace tarsk::h264
