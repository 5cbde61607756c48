#include "streaming/FrameFormat.h"

#include <array>
#include <numeric>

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

uint32_t FramePayloadChecksum(std::span<const uint8_t> payload) noexcept
{
    // Four sums side by side, which the compiler keeps in one vector register.
    using Block = std::array<uint32_t, 4>;
    Block sums{};
    for (; payload.size() >= sizeof(Block); payload = payload.subspan(sizeof(Block))) {
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += Load<uint32_t>(payload, i * sizeof(uint32_t));
    }

    uint32_t sum = std::accumulate(sums.begin(), sums.end(), uint32_t{0});
    for (size_t i = 0; i < payload.size(); ++i)
        sum += uint32_t{payload[i]} << i % sizeof(uint32_t) * 8;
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
