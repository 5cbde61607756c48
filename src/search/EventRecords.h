// What the event search asks for, and what it makes of the files found. Bit n of an event mask is event type n.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "foundation/domain/Channels.h"
#include "foundation/domain/EventTypes.h"
#include "foundation/time/Time.h"
#include "search/SearchReply.h"

namespace tarsk {

// In the order of a timeline's rows and of the first-and-last results.
inline constexpr std::array kSearchableEvents = {kEventContact,   kEventMotion,    kEventVideoRecorded,
                                                 kEventVideoLoss, kEventProtected, kEventRestricted};

inline constexpr uint32_t kDefaultEventMask = [] {
    uint32_t mask = 0;
    for (const int32_t type : kSearchableEvents)
        mask |= Bit(type);
    return mask;
}();

// The "&condition.…" parts of the request.
std::string EventConditions(uint32_t eventMask, bool isFirstAndLastOnly);

// Times are the recorder's local seconds, within the search window.
struct EventFileRecord {
    uint32_t start = 0;
    uint32_t end = 0;
    int32_t channel = 0;
    int32_t type = 0;

    bool operator==(const EventFileRecord&) const = default;
};

// Is given the items of a reply in order, and reports each result as soon as it is known.
class EventCollector {
public:
    using Report = std::function<void(const EventFileRecord&)>;

    EventCollector(uint32_t eventMask, TimeTRange window, Report report);
    virtual ~EventCollector() = default;

    virtual void Add(const FoundItem& item) = 0;

    // After the last item of a reply that is not broken.
    virtual void Finish() = 0;

protected:
    // Nothing for an item that is no file, or lies outside the window.
    std::optional<EventFileRecord> RecordOf(const FoundItem& item, int32_t type) const;
    bool IsSelected(int32_t type) const noexcept { return HasBit(m_eventMask, type); }

    // Reports the record, if there is one, and forgets it.
    void Flush(std::optional<EventFileRecord>& record) const;

private:
    uint32_t m_eventMask;
    TimeTRange m_window;
    Report m_report;
};

// A result for each event, and one for each span of uninterrupted recording.
class EveryEventCollector final : public EventCollector {
public:
    using EventCollector::EventCollector;

    void Add(const FoundItem& item) override;
    void Finish() override { FlushSpansBelow(kMaxChannels); }

private:
    void AddRecord(const FoundItem& item, int32_t type);
    void AddToSpan(EventFileRecord record);
    void FlushSpansBelow(size_t channel);

    std::array<std::optional<EventFileRecord>, kMaxChannels> m_openSpans;
};

// For each channel and type one result, from the earliest start to the latest end.
class FirstLastCollector final : public EventCollector {
public:
    using EventCollector::EventCollector;

    void Add(const FoundItem& item) override;
    void Finish() override;

private:
    void Widen(const FoundItem& item, int32_t type);

    std::array<std::array<std::optional<EventFileRecord>, kSearchableEvents.size()>, kMaxChannels> m_entries;
};

}  // namespace tarsk
