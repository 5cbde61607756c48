#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarsk::h264 {

enum class NalUnitType : uint8_t {
    NonIdrSlice = 1,
    SliceDataPartitionA = 2,
    IdrSlice = 5,
    Sps = 7,
    Pps = 8,
    AccessUnitDelimiter = 9,
    SpsExtension = 13,
    SubsetSps = 15,
};

// The byte that follows 00 00 inside a NAL unit wherever a start code could otherwise appear.
inline constexpr uint8_t kEmulationPreventionByte = 3;

// The header byte of a NAL unit with nal_ref_idc 3.
constexpr uint8_t ReferenceHeader(NalUnitType type) noexcept
{
    return 0x60 | static_cast<uint8_t>(type);
}

struct NalUnit {
    bool forbidden_zero_bit = false;
    uint8_t nal_ref_idc = 0;
    NalUnitType nal_unit_type{};
    std::span<const uint8_t> payload;  // inside the frame: still escaped, without trailing zero bytes
};

// Splits an Annex B frame at its start codes, in one pass.
class NalUnitReader {
public:
    explicit NalUnitReader(std::span<const uint8_t> frame) noexcept;

    // Skips empty NAL units.
    std::optional<NalUnit> Next() noexcept;

private:
    std::span<const uint8_t> m_frame;
    size_t m_startCode;
};

bool CheckNalUnitHeader(const NalUnit& unit);

}  // namespace tarsk::h264
