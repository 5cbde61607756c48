/*
 * Estimates how many bytes of the found files fall inside a time window, assuming that a file's
 * data is spread evenly over its duration. AddDataSize is called block by block with the running
 * sum and stops growing at the largest 64-bit value.
 */
#include "search/DataSize.h"

#include <algorithm>
#include <limits>

namespace tarsk {
namespace {

uint64_t SizeInWindow(const FoundItem& file, TimeTRange window)
{
    if (!file.start || !file.end || !file.length || *file.length < 0)
        return 0;
    const uint32_t start = std::max(*file.start, window.start);
    const uint32_t end = std::min(*file.end, window.end);
    // Also rules out a zero duration below: a non-empty overlap lies within the file, so the
    // file's end is after its start.
    if (start >= end)
        return 0;

    // Dividing first keeps the products within 64 bits.
    const auto length = static_cast<uint64_t>(*file.length);
    const uint64_t inside = end - start;
    const uint64_t duration = *file.end - *file.start;
    // For 1050 bytes over 100 s with 50 s inside, this is 10 * 50 + 50 * 50 / 100 = 525.
    return length / duration * inside + length % duration * inside / duration;
}

}  // namespace

uint64_t AddDataSize(uint64_t sum, const FoundBlock& block, TimeTRange window) noexcept
{
    for (const FoundItem& file : block.items)
        sum += std::min(SizeInWindow(file, window), std::numeric_limits<uint64_t>::max() - sum);
    return sum;
}

}  // namespace tarsk
