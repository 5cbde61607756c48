/*
 * Finds the pixel shape for a frame size by exact match in a small table, and brings ratios to
 * lowest terms.
 */
#include "foundation/h264/AspectRatio.h"

#include <numeric>

namespace tarsk::h264 {
namespace {

// Entries need not be in lowest terms: Reduce divides 10 : 15 by 5 and gives 2 : 3.
constexpr struct {
    FrameSize size;
    AspectRatio ratio;
} kSampleAspectRatios[] = {
    {{960, 576}, {4, 5}},   {{960, 480}, {10, 15}}, {{704, 576}, {12, 11}}, {{704, 480}, {10, 11}},
    {{704, 288}, {6, 11}},  {{704, 240}, {5, 11}},  {{352, 288}, {12, 11}}, {{352, 240}, {10, 11}},
    {{176, 144}, {12, 11}}, {{176, 120}, {10, 11}},
};

}  // namespace

AspectRatio SampleAspectRatioOf(FrameSize size) noexcept
{
    for (const auto& entry : kSampleAspectRatios) {
        if (entry.size == size)
            return entry.ratio;
    }
    // Reduce turns this 0 : 0 into nothing.
    return {};
}

std::optional<AspectRatio> Reduce(AspectRatio ratio) noexcept
{
    if (ratio.width == 0 || ratio.height == 0)
        return std::nullopt;
    // The test above also keeps the divisor from being 0, as the gcd of 0 and 0 is 0.
    const uint16_t divisor = std::gcd(ratio.width, ratio.height);
    return AspectRatio{static_cast<uint16_t>(ratio.width / divisor), static_cast<uint16_t>(ratio.height / divisor)};
}

}  // namespace tarsk::h264
