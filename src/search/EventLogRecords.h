// The entries of a recorder's own log.
#pragma once

#include <compare>
#include <set>
#include <vector>

#include "search/SearchReply.h"

namespace tarsk {

struct EventLogRecord {
    uint32_t time = 0;  // the recorder's local seconds
    int32_t recordNumber = 0;
    int32_t type = 0;  // a value of the host's LogItemEnum

    auto operator<=>(const EventLogRecord&) const = default;
};

// Nothing for a code that the host has no type for.
std::optional<int32_t> LogTypeToLogItem(int32_t code) noexcept;

// Nothing for an item without number or time, or of a type that is not reported.
std::optional<EventLogRecord> ToEventLogRecord(const FoundItem& item) noexcept;

// Tells the new entries of a continuous search from those that an earlier, overlapping pass has found.
class RecentLogRecords {
public:
    // Those of a pass from `passStart` on that are new.
    std::vector<EventLogRecord> KeepNew(const std::vector<EventLogRecord>& pass, uint32_t passStart);

private:
    std::set<EventLogRecord> m_seen;
};

}  // namespace tarsk
