#include "foundation/h264/StartCodePatcher.h"

#include <algorithm>
#include <climits>

#include "foundation/h264/NalUnit.h"
#include "foundation/h264/StartCode.h"

namespace tarsk::h264 {
namespace {

constexpr size_t kLengthSize = kLongStartCode.size();

void WriteLength(std::span<uint8_t> field, size_t length) noexcept
{
    for (auto byte = field.rbegin(); byte != field.rend(); ++byte, length >>= CHAR_BIT)
        *byte = static_cast<uint8_t>(length);
}

}  // namespace

SliceCounts PatchStartCodes(std::span<uint8_t> frame) noexcept
{
    SliceCounts counts;
    if (frame.size() <= kLengthSize || !std::ranges::equal(frame.first(kLengthSize), kLongStartCode))
        return counts;

    for (size_t startCode = 0; startCode < frame.size();) {
        const size_t begin = startCode + kLengthSize;
        const size_t end = FindLongStartCode(frame, begin);
        WriteLength(frame.subspan(startCode, kLengthSize), end - begin);
        if (begin < end) {
            counts.idr += frame[begin] == ReferenceHeader(NalUnitType::IdrSlice);
            counts.nonIdr += frame[begin] == ReferenceHeader(NalUnitType::NonIdrSlice);
        }
        startCode = end;
    }
    return counts;
}

}  // namespace tarsk::h264
