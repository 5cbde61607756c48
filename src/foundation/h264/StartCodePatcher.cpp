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

SliceCounts PatchStartCodes(std::span<uint8_t> frame, const StartCodeList* found) noexcept
{
    SliceCounts counts;
    if (frame.size() <= kLengthSize || !std::ranges::equal(frame.first(kLengthSize), kLongStartCode))
        return counts;

    const bool isKnown = found && found->IsComplete();
    const std::span<const uint32_t> known = isKnown ? found->Offsets() : std::span<const uint32_t>();
    for (size_t startCode = 0, place = 1; startCode < frame.size(); ++place) {
        const size_t begin = startCode + kLengthSize;
        const size_t end =
            isKnown ? (place < known.size() ? known[place] : frame.size()) : FindLongStartCode(frame, begin);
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
