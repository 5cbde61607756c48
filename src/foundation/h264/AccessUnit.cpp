/*
 * Walks the NAL units of a frame in order, collects the parameter sets ahead of the first slice
 * and parses each slice header against the sets seen so far. The parameter set tables start empty
 * for each frame, so an SPS has to come before the PPS that refers to it, and both before the
 * slices. A unit that fails to parse ends the walk with its status, while one that belongs to a
 * later picture ends it normally. A separate scan looks only for an SPS that lacks an aspect
 * ratio, without building any of this state.
 */
#include "foundation/h264/AccessUnit.h"

#include "foundation/h264/BitReader.h"
#include "foundation/h264/Pps.h"
#include "foundation/h264/SliceHeader.h"
#include "foundation/h264/StartCode.h"

namespace tarsk::h264 {
namespace {

bool IsSlice(const NalUnit& unit)
{
    using enum NalUnitType;
    return unit.nal_unit_type == NonIdrSlice || unit.nal_unit_type == SliceDataPartitionA ||
           unit.nal_unit_type == IdrSlice;
}

bool MustPrecedeSlices(const NalUnit& unit)
{
    using enum NalUnitType;
    return unit.nal_unit_type == Sps || unit.nal_unit_type == Pps || unit.nal_unit_type == AccessUnitDelimiter;
}

// An empty payload fails the read and gives false, so such a slice counts as a continuation.
bool StartsPicture(const NalUnit& unit)
{
    // A first_mb_in_slice of 0 is the single bit 1.
    return IsSlice(unit) && BitReader(unit.payload).ReadFlag();
}

class AccessUnitParser {
public:
    Parsed<AccessUnit> Parse(std::span<const uint8_t> frame);

private:
    bool BelongsToAccessUnit(const NalUnit& unit) const;
    Status Add(const NalUnit& unit);
    Status AddSps(const NalUnit& unit);
    Status AddPps(const NalUnit& unit);
    Status AddSlice(const NalUnit& unit);

    AccessUnit m_accessUnit;
    SpsTable m_spsTable;
    PpsTable m_ppsTable;
    SliceHeader m_lastSlice;
    bool m_hasSlice = false;
    bool m_hasIdrSlice = false;
    std::optional<uint32_t> m_prevRefFrameNum;  // none in the first picture, which may begin anywhere
};

Parsed<AccessUnit> AccessUnitParser::Parse(std::span<const uint8_t> frame)
{
    NalUnitReader reader(frame);
    // A unit that does not belong ends the loop without an error, and what was gathered before it
    // is returned as a good result.
    for (auto unit = reader.Next(); unit && BelongsToAccessUnit(*unit); unit = reader.Next()) {
        if (const Status status = Add(*unit); status != Status::Ok)
            return status;
        // Set only after Add, which must still see whether a slice came before this one.
        m_hasSlice |= IsSlice(*unit);
    }
    // Moves the result out, so that one parser serves one frame.
    return std::move(m_accessUnit);
}

bool AccessUnitParser::BelongsToAccessUnit(const NalUnit& unit) const
{
    if (!m_hasSlice)
        return true;
    if (MustPrecedeSlices(unit))
        return Reject("nal_unit_type (%d) should precede the VCL NAL\n", static_cast<int>(unit.nal_unit_type));
    if (!StartsPicture(unit))
        return true;
    // After a frame picture, a new first slice means the next picture. After a top field it is
    // taken as the second field; after a bottom field the walk ends without a message.
    if (m_lastSlice.structure == PictureStructure::Frame)
        return Reject("Unexpected more data in current frame\n");
    return m_lastSlice.structure == PictureStructure::TopField;
}

Status AccessUnitParser::Add(const NalUnit& unit)
{
    if (!CheckNalUnitHeader(unit))
        return Fail(Status::BadNalUnit, "Parse Nal fail\n");

    switch (unit.nal_unit_type) {
    case NalUnitType::Sps: return AddSps(unit);
    case NalUnitType::Pps: return AddPps(unit);
    case NalUnitType::NonIdrSlice:
    case NalUnitType::IdrSlice: return AddSlice(unit);
    case NalUnitType::SpsExtension:
    case NalUnitType::SubsetSps:
        // The list holds only what precedes the first slice. The SPS and PPS cases need no such
        // test, since BelongsToAccessUnit stops at them once a slice was seen.
        if (!m_hasSlice)
            m_accessUnit.parameterSets.push_back({unit});
        return Status::Ok;
    default: return Status::Ok;
    }
}

Status AccessUnitParser::AddSps(const NalUnit& unit)
{
    const auto [sps, status] = ParseSps(unit.payload);
    if (!sps)
        return Fail(status, "Parse sps fail\n");
    // A repeated id replaces the table entry for later units, while parameterSets keeps both.
    m_spsTable[sps->seq_parameter_set_id] = sps;
    m_accessUnit.parameterSets.push_back({unit, sps});
    m_accessUnit.lastSps = sps;
    return Status::Ok;
}

Status AccessUnitParser::AddPps(const NalUnit& unit)
{
    const auto [pps, status] = ParsePps(unit.payload, m_spsTable);
    if (!pps)
        return Fail(status, "Parse pps fail\n");
    m_ppsTable[pps->pic_parameter_set_id] = pps;
    m_accessUnit.parameterSets.push_back({unit});
    m_accessUnit.hasPps = true;
    return Status::Ok;
}

Status AccessUnitParser::AddSlice(const NalUnit& unit)
{
    const bool isIdr = unit.nal_unit_type == NalUnitType::IdrSlice;
    // Only fields may go from IDR to non-IDR within one access unit: an IDR first field can have a
    // non-IDR second one.
    if (!isIdr && m_hasIdrSlice && m_lastSlice.structure == PictureStructure::Frame)
        return Fail(Status::MixedIdrAndNonIdr, "Frame containing both idr and non-idr\n");
    if (!m_accessUnit.lastSps)
        return Status::SliceBeforeSps;

    // Runs before m_lastSlice is overwritten: at the start of a second picture it still describes
    // the first, whose frame_num counts as the previous reference only if that picture was one.
    if (StartsPicture(unit) && m_hasSlice && m_lastSlice.isReference)
        m_prevRefFrameNum = m_lastSlice.frame_num;
    const auto [slice, status] = ParseSliceHeader(unit, m_spsTable, m_ppsTable, m_prevRefFrameNum);
    if (!slice)
        return Fail(status, "Parse slice header fail\n");
    m_lastSlice = *slice;
    m_hasIdrSlice |= isIdr;
    return Status::Ok;
}

}  // namespace

Parsed<AccessUnit> ParseAccessUnit(std::span<const uint8_t> frame)
{
    return AccessUnitParser().Parse(frame);
}

bool CarriesSpsWithoutAspectRatio(std::span<const uint8_t> frame)
{
    constexpr uint8_t kTypeMask = 0x1F;
    constexpr auto kLastSliceType = static_cast<uint8_t>(NalUnitType::IdrSlice);
    // The condition guarantees a header byte behind the start code.
    for (size_t at = FindStartCode(frame, 0); at + kStartCode.size() < frame.size();) {
        const size_t header = at + kStartCode.size();
        const auto type = static_cast<uint8_t>(frame[header] & kTypeMask);
        if (type >= static_cast<uint8_t>(NalUnitType::NonIdrSlice) && type <= kLastSliceType)
            return false;
        at = FindStartCode(frame, header);
        if (type != static_cast<uint8_t>(NalUnitType::Sps))
            continue;
        // BitReader looks for the stop bit in the last byte, so zeros left at the end would make
        // every read fail. The bound keeps the header byte out and allows an empty payload.
        size_t end = at;
        while (end > header + 1 && frame[end - 1] == 0)
            --end;
        // An SPS that cannot be parsed is passed over, and the scan goes on.
        const std::optional<Sps> sps = ParseSps(frame.subspan(header + 1, end - header - 1)).value;
        if (sps && !sps->StatesAspectRatio())
            return true;
    }
    return false;
}

}  // namespace tarsk::h264
