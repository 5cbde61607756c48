/*
 * Cuts a frame into NAL units at its start codes and decodes their header bytes, copying nothing,
 * so a unit is valid only as long as the frame. CheckNalUnitHeader is a separate step that the
 * caller has to take.
 */
#include "foundation/h264/NalUnit.h"

#include "foundation/h264/Diagnostics.h"
#include "foundation/h264/StartCode.h"

namespace tarsk::h264 {
namespace {

// Needs at least one byte, which Next ensures. A header of 0x67 gives nal_ref_idc 3 and type 7, an
// SPS.
NalUnit ParseNalUnit(std::span<const uint8_t> bytes) noexcept
{
    const uint8_t header = bytes.front();
    return {.forbidden_zero_bit = (header & 0x80) != 0,
            .nal_ref_idc = static_cast<uint8_t>(header >> 5 & 0x03),
            .nal_unit_type = static_cast<NalUnitType>(header & 0x1F),
            .payload = bytes.subspan(1)};
}

// The types that a decoder of whole, single-layer slices knows.
bool ToleratesForbiddenBit(NalUnitType type) noexcept
{
    constexpr NalUnitType kAuxiliarySlice{19};
    return type == NalUnitType::NonIdrSlice || type == kAuxiliarySlice ||
           (type >= NalUnitType::IdrSlice && type <= NalUnitType::SpsExtension);
}

}  // namespace

NalUnitReader::NalUnitReader(std::span<const uint8_t> frame) noexcept
    : m_frame(frame), m_startCode(FindStartCode(frame, 0))
{
}

std::optional<NalUnit> NalUnitReader::Next() noexcept
{
    while (m_startCode < m_frame.size()) {
        const size_t begin = m_startCode + kStartCode.size();
        // Found before the unit is cut, since it marks both this unit's end and the start of the
        // next call.
        m_startCode = FindStartCode(m_frame, begin);

        size_t end = m_startCode;
        // Drops padding and any zeros ahead of the next start code; a unit of nothing but zeros
        // ends up empty and is skipped.
        while (end > begin && m_frame[end - 1] == 0)
            --end;
        if (end > begin)
            return ParseNalUnit(m_frame.subspan(begin, end - begin));
    }
    return std::nullopt;
}

bool CheckNalUnitHeader(const NalUnit& unit)
{
    if (unit.forbidden_zero_bit && !ToleratesForbiddenBit(unit.nal_unit_type))
        return Reject("forbidden_zero_bit (0) and  nal_unit_type(%d)\n\n", static_cast<int>(unit.nal_unit_type));
    // An IDR picture is always a reference picture.
    if (unit.nal_unit_type == NalUnitType::IdrSlice && unit.nal_ref_idc == 0)
        return Reject("IDR nal with nal_ref_idc(0)\n");
    return true;
}

}  // namespace tarsk::h264
