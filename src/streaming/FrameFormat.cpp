#include "streaming/FrameFormat.h"

#include <array>
#include <bit>
#include <numeric>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/LittleEndian.h"

namespace tarsk {
namespace {

constexpr size_t kShortItemSize = 8;
constexpr size_t kVideoFormatSize = 16;

// Where the fields of the items lie.
constexpr size_t kVariableLengthAt = 1;
constexpr size_t kValueAt = 4;
constexpr size_t kKeyFrameAt = 5;
constexpr size_t kWidthAt = 6;
constexpr size_t kHeightAt = 8;

// Of the item that `items` begins with; 0 when it cannot be stepped over.
size_t ItemSize(std::span<const uint8_t> items) noexcept
{
    switch (FrameItemTag{items[0]}) {
    case FrameItemTag::AudioFormat:
    case FrameItemTag::FrameFlags:
    case FrameItemTag::Reserved: return kShortItemSize;
    case FrameItemTag::VideoFormat: return kVideoFormatSize;
    case FrameItemTag::Variable:
        if (items.size() < kVariableLengthAt + sizeof(int16_t))
            return 0;
        return std::max<int>(Load<int16_t>(items, kVariableLengthAt), 0);
    default: return 0;  // the checksum is the last item that counts
    }
}

FrameItemValue FindItem(std::span<const uint8_t> items, FrameItemTag tag) noexcept
{
    while (!items.empty()) {
        if (FrameItemTag{items[0]} == tag && items.size() >= kShortItemSize)
            return {.value = Load<uint32_t>(items, kValueAt)};
        const size_t size = ItemSize(items);
        if (size == 0 || size > items.size())
            return {.strayTag = items[0]};
        items = items.subspan(size);
    }
    return {};
}

}  // namespace

DATE FrameHeader::Time() const noexcept
{
    constexpr double kDaysPerMillisecond = 1.0 / 86'400'000;
    return TimeTToDate(seconds) + milliseconds * kDaysPerMillisecond;
}

FrameHeader ParseFrameHeader(std::span<const uint8_t, kFrameHeaderSize> bytes) noexcept
{
    return {.type = FrameStreamType{bytes[2]},
            .totalLength = Load<uint32_t>(bytes, 4),
            .channel = Load<uint16_t>(bytes, 8),
            .sExtendHeaderLen = Load<uint16_t>(bytes, 10),
            .sequence = Load<uint32_t>(bytes, 12),
            .seconds = Load<uint32_t>(bytes, 16),
            .milliseconds = Load<uint16_t>(bytes, 20),
            .checksum = bytes.back()};
}

uint8_t FrameHeaderChecksum(std::span<const uint8_t, kFrameHeaderSize> bytes) noexcept
{
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end() - 1, 0U));
}

uint32_t FramePayloadChecksum(std::span<const uint8_t> payload, h264::StartCodeList* startCodes) noexcept
{
    constexpr size_t kCodeSize = h264::kLongStartCode.size();
    const uint8_t* const data = payload.data();
    const size_t size = payload.size();
    // Given that bytes at..at+2 are zeros.
    const auto note = [&](size_t at) {
        if (at + kCodeSize <= size && data[at + kCodeSize - 1] == h264::kLongStartCode.back())
            startCodes->Add(at);
    };

    size_t blocksEnd = 0;
    size_t searched = 0;  // every start code that begins before this is noted
    uint32_t sum = 0;
#ifdef __SSE2__
    // Four sums side by side, of the little-endian words at each place of a block of 16 bytes. The block's zeros, with
    // those of the block before, show where runs of three zeros begin.
    constexpr size_t kBlock = sizeof(__m128i);
    constexpr int kLastTwoBefore = kBlock - 2;
    __m128i sums = _mm_setzero_si128();
    uint32_t zeros = 0;  // bit n for byte `blocksEnd - kBlock + n`
    for (; blocksEnd + kBlock <= size; blocksEnd += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + blocksEnd));
        sums = _mm_add_epi32(sums, block);
        if (!startCodes)
            continue;
        const auto blockZeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
        zeros = zeros >> kBlock | blockZeros << kBlock;
        // From the last two bytes before the block up to the third last of it; the bits of later runs stay clear.
        for (uint32_t runs = (zeros & zeros >> 1 & zeros >> 2) >> kLastTwoBefore; runs != 0; runs &= runs - 1)
            note(blocksEnd - kBlock + kLastTwoBefore + static_cast<size_t>(std::countr_zero(runs)));
    }
    searched = blocksEnd < 2 ? 0 : blocksEnd - 2;
    alignas(kBlock) std::array<uint32_t, 4> lanes{};
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes.data()), sums);
    sum = std::accumulate(lanes.begin(), lanes.end(), uint32_t{0});
#else
    // Four sums side by side, which the compiler keeps in one vector register.
    constexpr size_t kBlock = 4 * sizeof(uint32_t);
    std::array<uint32_t, 4> sums{};
    for (; blocksEnd + kBlock <= size; blocksEnd += kBlock) {
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += Load<uint32_t>(payload, blocksEnd + i * sizeof(uint32_t));
    }
    sum = std::accumulate(sums.begin(), sums.end(), uint32_t{0});
#endif

    for (size_t at = searched; startCodes && at + kCodeSize <= size; ++at) {
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 0)
            note(at);
    }
    for (size_t i = blocksEnd; i < size; ++i)
        sum += uint32_t{data[i]} << i % sizeof(uint32_t) * 8;
    return sum;
}

std::optional<FrameInfo> ParseFrameInfo(const FrameHeader& header, std::span<const uint8_t> extendHeader) noexcept
{
    if (extendHeader.size() < kHeightAt + sizeof(uint16_t))
        return std::nullopt;
    return FrameInfo{.channel = static_cast<uint8_t>(header.channel),
                     .isKeyFrame = extendHeader[kKeyFrameAt] == 1,
                     .sequence = header.sequence,
                     .width = Load<uint16_t>(extendHeader, kWidthAt),
                     .height = Load<uint16_t>(extendHeader, kHeightAt),
                     .flags = FindItem(extendHeader, FrameItemTag::FrameFlags).value};
}

AudioItemHeader ParseAudioItemHeader(const FrameHeader& header, std::span<const uint8_t> extendHeader) noexcept
{
    return {.channel = static_cast<uint8_t>(header.channel),
            .coding = extendHeader.size() > kValueAt ? extendHeader[kValueAt] : uint8_t{0}};
}

FrameItemValue FindPayloadChecksum(std::span<const uint8_t> extendHeader) noexcept
{
    return FindItem(extendHeader, FrameItemTag::PayloadChecksum);
}

}  // namespace tarsk
