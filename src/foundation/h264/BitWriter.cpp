/*
 * Gathers bits, highest first, into a byte that FlushByte escapes and appends once it is full. A
 * payload must end with WriteRbspTrailingBits, or its last partial byte is lost.
 */
#include "foundation/h264/BitWriter.h"

#include <climits>

#include "foundation/h264/NalUnit.h"

namespace tarsk::h264 {

void BitWriter::WriteFlag(bool flag)
{
    m_byte = static_cast<uint8_t>(m_byte << 1 | int{flag});
    if (++m_bitsInByte == CHAR_BIT)
        FlushByte();
}

void BitWriter::WriteBits(unsigned count, uint32_t value)
{
    while (count-- > 0)
        WriteFlag((value >> count & 1) != 0);
}

void BitWriter::WriteRbspTrailingBits()
{
    WriteFlag(true);
    while (m_bitsInByte != 0)
        WriteFlag(false);
}

void BitWriter::FlushByte()
{
    // 00 00 01 is written as 00 00 03 01; the inserted byte breaks the run of zeros.
    if (m_zeroBytes == 2 && m_byte <= kEmulationPreventionByte) {
        m_bytes.push_back(kEmulationPreventionByte);
        m_zeroBytes = 0;
    }
    m_bytes.push_back(m_byte);
    m_zeroBytes = m_byte == 0 ? m_zeroBytes + 1 : 0;
    m_bitsInByte = 0;
}

}  // namespace tarsk::h264
