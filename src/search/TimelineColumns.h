// The arithmetic of a timeline.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "foundation/domain/Channels.h"
#include "foundation/time/Time.h"
#include "search/SearchReply.h"

namespace tarsk {

struct TimelineScale {
    int32_t granularity = 0;  // seconds for each column
    int32_t columns = 0;

    bool operator==(const TimelineScale&) const = default;
};

// The granularity grows where a timeline would have too many columns. One of 0 gives no columns.
TimelineScale ScaleTimeline(DATE start, DATE end, int32_t granularity) noexcept;

// For each channel and column, the kRecord… bits of the files that overlap it; a file that only meets a column at its
// edge does not count for it.
// A last column that the window does not fill stays empty.
class TimelineColumns {
public:
    // The window is in the recorder's local seconds.
    TimelineColumns(TimeTRange window, TimelineScale scale);

    void Add(const FoundItem& item);

    std::span<const uint8_t> Bits(uint32_t channel) const { return m_bits.at(channel); }

private:
    int64_t m_start;
    int64_t m_granularity;
    int64_t m_wholeColumns;
    std::array<std::vector<uint8_t>, kMaxChannels> m_bits;
};

// The bits of a column that set its cell in a row of this event type.
uint8_t TimelineRowBits(int32_t eventType) noexcept;

}  // namespace tarsk
