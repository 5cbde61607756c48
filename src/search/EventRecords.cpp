/*
 * Builds the filter part of an event search request and condenses the files found into event
 * records. Both collectors clip a file to the search window with RecordOf and check its type
 * against the event mask. EveryEventCollector reports events as they come and joins adjoining
 * files into recording spans, which it holds open until a gap, a new channel or Finish.
 * FirstLastCollector reports nothing before Finish.
 */
#include "search/EventRecords.h"

#include <algorithm>
#include <utility>

#include "foundation/Text.h"

namespace tarsk {
namespace {

// How many of a file's flags count when every event is reported.
constexpr size_t kReportedFlags = 2;

int32_t TypeOfEvents(RecordKind events)
{
    switch (events.bit) {
    case kRecordAlarmLocal: return kEventContact;
    case kRecordVideoMotion: return kEventMotion;
    case kRecordVideoCommon: return kEventVideoRecorded;
    case kRecordVideoLoss: return kEventVideoLoss;
    default: return kEventUnsupported;
    }
}

int32_t TypeOfFlag(RecordKind flag)
{
    switch (flag.bit) {
    case kRecordMarker: return kEventProtected;
    case kRecordRestrict: return kEventRestricted;
    default: return kEventUnsupported;
    }
}

bool IsChannel(int32_t number)
{
    return HasBit(AllChannels(kMaxChannels), number);
}

}  // namespace

std::string EventConditions(uint32_t eventMask, bool isFirstAndLastOnly)
{
    // First and last of all recordings takes timed, motion and alarm files together, so the single
    // types are not asked for separately.
    const bool isAllRecorded = isFirstAndLastOnly && HasBit(eventMask, kEventVideoRecorded);

    std::string text;
    int flags = 0;
    int events = 0;
    if (isAllRecorded)
        text += Format("&condition.Flag[%d]=Timing", flags++);
    if (!isAllRecorded && HasBit(eventMask, kEventProtected))
        text += Format("&condition.Flag[%d]=Marker", flags++);
    if (!isAllRecorded && HasBit(eventMask, kEventRestricted))
        text += Format("&condition.Flag[%d]=Restrict", flags);
    // Flags and events are numbered separately, each from 0. Motion and contact without
    // first-and-last give "&condition.Events[0]=VideoMotion&condition.Events[1]=AlarmLocal";
    // contact alone gets index 0.
    if (isAllRecorded || HasBit(eventMask, kEventMotion))
        text += Format("&condition.Events[%d]=VideoMotion", events++);
    if (isAllRecorded || HasBit(eventMask, kEventContact))
        text += Format("&condition.Events[%d]=AlarmLocal", events);
    if (isFirstAndLastOnly)
        text += "&condition.FirstLast";
    return text;
}

EventCollector::EventCollector(uint32_t eventMask, TimeTRange window, Report report)
    : m_eventMask(eventMask), m_window(window), m_report(std::move(report))
{
}

std::optional<EventFileRecord> EventCollector::RecordOf(const FoundItem& item, int32_t type) const
{
    if (!item.IsFile())
        return std::nullopt;
    // With a window of 100 to 200, a file of 50 to 150 becomes 100 to 150. One of 250 to 300
    // becomes 250 to 200 and is dropped, while one that starts at 200 stays with no length.
    const EventFileRecord record{std::max(*item.start, m_window.start), std::min(*item.end, m_window.end),
                                 *item.channel, type};
    return record.start <= record.end ? std::optional(record) : std::nullopt;
}

void EventCollector::Flush(std::optional<EventFileRecord>& record) const
{
    if (record)
        m_report(*std::exchange(record, std::nullopt));
}

void EveryEventCollector::Add(const FoundItem& item)
{
    if (item.events)
        AddRecord(item, TypeOfEvents(*item.events));
    for (size_t index = 0; index < kReportedFlags; ++index) {
        if (const int32_t type = TypeOfFlag(item.flags[index].value_or(RecordKind{})); type != kEventUnsupported)
            AddRecord(item, type);
    }
}

void EveryEventCollector::AddRecord(const FoundItem& item, int32_t type)
{
    const std::optional<EventFileRecord> record = RecordOf(item, type);
    if (!record)
        return;
    // Works on a copy, because Flush empties its argument and the span below still needs the
    // record. Recordings are left out here, as they are reported as spans.
    if (std::optional<EventFileRecord> event = record; type != kEventVideoRecorded && IsSelected(type))
        Flush(event);
    // The channel becomes an index into m_openSpans, so it has to be checked first.
    if (IsSelected(kEventVideoRecorded) && IsChannel(record->channel))
        AddToSpan(*record);
}

void EveryEventCollector::AddToSpan(EventFileRecord record)
{
    std::optional<EventFileRecord>& span = m_openSpans[record.channel];
    // Files of 100 to 200 and 200 to 260 grow into one span of 100 to 260. A next file from 300 on
    // reports that span and opens another.
    if (span && span->end == record.start) {
        span->end = record.end;
        return;
    }

    // A recorder lists its channels in ascending order, so those below a new one are complete.
    if (!span)
        FlushSpansBelow(record.channel);
    Flush(span);
    // The record still carries the type of the event that brought it here.
    record.type = kEventVideoRecorded;
    span = record;
}

void EveryEventCollector::FlushSpansBelow(size_t channel)
{
    for (size_t lower = 0; lower < channel; ++lower)
        Flush(m_openSpans[lower]);
}

void FirstLastCollector::Add(const FoundItem& item)
{
    if (const int32_t type = TypeOfEvents(item.events.value_or(RecordKind{})); type != kEventUnsupported) {
        // A motion file counts for the motion result and for the recording result; for a plain
        // recording both calls meet the same entry, and the second changes nothing.
        Widen(item, type);
        Widen(item, kEventVideoRecorded);
    }
    for (const std::optional<RecordKind>& flag : item.flags) {
        if (!flag)
            break;
        Widen(item, TypeOfFlag(*flag));
    }
}

void FirstLastCollector::Widen(const FoundItem& item, int32_t type)
{
    const std::optional<EventFileRecord> record = RecordOf(item, type);
    if (!record || !IsSelected(type) || !IsChannel(record->channel))
        return;

    // The position in kSearchableEvents, such as 1 for motion, is the column of the entry and so
    // fixes the order of the results within a channel.
    const auto place = std::ranges::find(kSearchableEvents, type) - kSearchableEvents.begin();
    std::optional<EventFileRecord>& entry = m_entries[record->channel][place];
    if (!entry)
        entry = record;
    // Gaps are ignored: 100 to 150 and 300 to 320 give 100 to 320.
    entry->start = std::min(entry->start, record->start);
    entry->end = std::max(entry->end, record->end);
}

void FirstLastCollector::Finish()
{
    for (auto& channel : m_entries) {
        for (std::optional<EventFileRecord>& entry : channel)
            Flush(entry);
    }
}

}  // namespace tarsk
