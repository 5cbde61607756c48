#include "foundation/h264/StartCode.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarsk::h264 {
namespace {

// Every byte of every video frame passes through here, so it rules out a block of offsets at a time.
// Returns the start of the block that holds a start code, or of the few bytes that fill no block.
size_t SkipBlocksWithoutStartCode([[maybe_unused]] std::span<const uint8_t> bytes, size_t offset) noexcept
{
#ifdef __SSE2__
    constexpr size_t kLane = sizeof(__m128i);
    constexpr size_t kBlock = 2 * kLane;
    const auto load = [data = bytes.data()](size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    };
    // Byte n is zero where a start code begins at offset `at + n`.
    const auto mismatch = [&](size_t at) {
        return _mm_or_si128(_mm_or_si128(load(at), load(at + 1)), _mm_xor_si128(load(at + 2), _mm_set1_epi8(1)));
    };
    for (; offset + kBlock + kStartCode.size() <= bytes.size(); offset += kBlock) {
        const __m128i least = _mm_min_epu8(mismatch(offset), mismatch(offset + kLane));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0)
            break;
    }
#endif
    return offset;
}

}  // namespace

size_t FindStartCode(std::span<const uint8_t> bytes, size_t from) noexcept
{
    for (size_t at = SkipBlocksWithoutStartCode(bytes, from); at + kStartCode.size() <= bytes.size(); ++at) {
        if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1)
            return at;
    }
    return bytes.size();
}

size_t FindLongStartCode(std::span<const uint8_t> bytes, size_t from) noexcept
{
    for (size_t at = FindStartCode(bytes, from + 1); at < bytes.size(); at = FindStartCode(bytes, at + 1)) {
        if (bytes[at - 1] == 0)
            return at - 1;
    }
    return bytes.size();
}

}  // namespace tarsk::h264
