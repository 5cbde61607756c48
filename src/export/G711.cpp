#include "export/G711.h"

namespace tarsk {
namespace {

// Each law inverts some bits for the line.
constexpr uint8_t kALawInversion = 0x55;
constexpr uint8_t kMuLawInversion = 0x7F;

// A code is a sign, one of 8 segments, and one of the segment's 16 steps. It stands for the middle of that step.
struct Code {
    constexpr explicit Code(int bits) noexcept
        : sign(bits & 0x80 ? 1 : -1), segment(bits >> 4 & 7), halfSteps(2 * (bits & 15) + 1)
    {
    }

    int sign;
    int segment;
    int halfSteps;
};

// Steps double from segment to segment, so a segment begins as far from zero as it is long.
constexpr int kSegmentHalfSteps = 32;

}  // namespace

// The first two segments share one step size.
int16_t G711ALawToLinear(uint8_t code) noexcept
{
    constexpr int kScale = 8;
    const auto [sign, segment, halfSteps] = Code(code ^ kALawInversion);
    const int magnitude = segment == 0 ? halfSteps : (kSegmentHalfSteps + halfSteps) << (segment - 1);
    return static_cast<int16_t>(sign * magnitude * kScale);
}

// The scale is shifted, so that its first step stands for zero.
int16_t G711MuLawToLinear(uint8_t code) noexcept
{
    constexpr int kScale = 4;
    const auto [sign, segment, halfSteps] = Code(code ^ kMuLawInversion);
    const int magnitude = ((kSegmentHalfSteps + halfSteps) << segment) - (kSegmentHalfSteps + 1);
    return static_cast<int16_t>(sign * magnitude * kScale);
}

}  // namespace tarsk
