#include "search/TimelineColumns.h"

#include <algorithm>

#include "foundation/domain/EventTypes.h"

namespace tarsk {
namespace {

constexpr int64_t kMaxColumns = 10'000;
constexpr size_t kShownFlags = 2;

uint8_t BitOf(std::optional<RecordKind> kind)
{
    return kind && kind->hasExactCase ? kind->bit : 0;
}

uint8_t BitsOf(const FoundItem& item)
{
    uint8_t bits = BitOf(item.events);
    for (size_t index = 0; index < kShownFlags && item.flags[index]; ++index)
        bits |= BitOf(item.flags[index]);
    return bits;
}

}  // namespace

TimelineScale ScaleTimeline(DATE start, DATE end, int32_t granularity) noexcept
{
    if (granularity <= 0)
        return {};
    const auto window = std::chrono::floor<std::chrono::seconds>(DateToInstant(end) - DateToInstant(start));
    const int64_t columns = (std::max<int64_t>(window.count(), 0) + granularity - 1) / granularity;
    if (columns <= kMaxColumns)
        return {granularity, static_cast<int32_t>(columns)};

    const int64_t total = columns * granularity;
    const int64_t enlarged = (total + kMaxColumns - 1) / kMaxColumns;
    return {static_cast<int32_t>(enlarged), static_cast<int32_t>(total / enlarged)};
}

TimelineColumns::TimelineColumns(TimeTRange window, TimelineScale scale)
    : m_start(window.start), m_granularity(std::max(scale.granularity, 1)),
      m_wholeColumns(std::min<int64_t>((window.end - m_start) / m_granularity, scale.columns))
{
    for (std::vector<uint8_t>& bits : m_bits)
        bits.resize(scale.columns);
}

void TimelineColumns::Add(const FoundItem& item)
{
    if (!item.IsFile() || !HasBit(AllChannels(kMaxChannels), *item.channel) || *item.end <= m_start)
        return;

    // A column [a, a + granularity) that the file only meets at an edge is not marked.
    const int64_t first = std::max<int64_t>(*item.start - m_start, 0) / m_granularity;
    const int64_t last = std::min((*item.end - m_start - 1) / m_granularity, m_wholeColumns - 1);
    const uint8_t bits = BitsOf(item);
    const std::span<uint8_t> columns = m_bits[*item.channel];
    for (int64_t column = first; column <= last; ++column)
        columns[column] |= bits;
}

uint8_t TimelineRowBits(int32_t eventType) noexcept
{
    uint8_t bits = 0;
    for (uint8_t bit = 1; bit != 0; bit <<= 1) {
        if (RecordMatchesEventType(eventType, bit))
            bits |= bit;
    }
    return bits;
}

}  // namespace tarsk
