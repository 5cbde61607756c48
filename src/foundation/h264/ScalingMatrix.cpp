#include "foundation/h264/ScalingMatrix.h"

namespace tarsk::h264 {
namespace {

constexpr unsigned kLists4x4 = 6;

void SkipScalingList(BitReader& reader, unsigned sizeOfScalingList) noexcept
{
    // Scales count modulo 256. One of 0 ends the list early.
    uint8_t nextScale = 8;
    for (unsigned j = 0; j < sizeOfScalingList && nextScale != 0; ++j)
        nextScale += static_cast<uint8_t>(reader.ReadSe());  // delta_scale
}

}  // namespace

void SkipScalingMatrix(BitReader& reader, unsigned lists8x8) noexcept
{
    for (unsigned i = 0; i < kLists4x4 + lists8x8; ++i) {
        if (reader.ReadFlag())  // scaling_list_present_flag
            SkipScalingList(reader, i < kLists4x4 ? 4 * 4 : 8 * 8);
    }
}

}  // namespace tarsk::h264
