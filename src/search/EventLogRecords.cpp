/*
 * Turns the log entries of a recorder into records with the host's types and filters out those
 * already delivered. ToEventLogRecord converts a single item by way of the code table;
 * RecentLogRecords then compares the records of a pass with the ones it remembers from earlier
 * passes. Its memory is a set ordered by time first, which lets it forget from the oldest end.
 */
#include "search/EventLogRecords.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tarsk {
namespace {

// A pass may reach further back than the one before it, when the recorder's clock was set back.
constexpr size_t kAlwaysRemembered = 100;

// The values of the host's LogItemEnum.
enum LogItem : int32_t {
    kSystem = 0,
    kDateTimeChange = 2,
    kDiskFull = 6,
    kPowerOn = 8,
    kPowerOff = 9,
    kNetworkLost = 10,
    kAlarmReset = 12,
    kDiskFormat = 33,
    kLogReset = 42,
    kDiskLowTemperature = 44,
    kRecording = 100,
    kMotion = 101,
    kAlarm = 102,
    kVideoLoss = 103,
    kLoginLocal = 201,
    kLogoutLocal = 202,
    kLoginRemote = 203,
    kConfiguration = 300,
    kConfigurationChange = 302,
    kDiskChange = 303,
};

// An inclusive range of codes that share one item; a single code has `first` equal to `last`.
struct LogCodes {
    int32_t first;
    int32_t last;
    LogItem item;
};

// The recorder's "TypeEnum" codes, in ascending order.
constexpr auto kLogCodes = std::to_array<LogCodes>({
    {0, 0, kPowerOn},
    {1, 1, kPowerOff},
    {2, 4, kSystem},
    {5, 5, kDateTimeChange},
    {6, 6, kSystem},
    {10, 10, kSystem},
    {256, 257, kConfiguration},
    {512, 512, kSystem},
    {513, 515, kDiskChange},
    {516, 516, kDiskFormat},
    {517, 517, kDiskFull},
    {518, 533, kDiskChange},
    {534, 534, kDiskLowTemperature},
    {535, 535, kDiskChange},
    {768, 770, kAlarm},
    {771, 772, kVideoLoss},
    {773, 774, kMotion},
    {775, 775, kAlarm},
    {776, 776, kNetworkLost},
    {780, 781, kAlarm},
    {782, 790, kAlarmReset},
    {928, 929, kAlarmReset},
    {930, 930, kNetworkLost},
    {932, 933, kAlarmReset},
    {934, 934, kNetworkLost},
    {938, 944, kAlarmReset},
    {1024, 1026, kRecording},
    {1280, 1280, kLoginLocal},
    {1281, 1281, kLogoutLocal},
    {1282, 1287, kConfigurationChange},
    {1288, 1288, kLoginRemote},
    {1289, 1289, kConfigurationChange},
    {1536, 1536, kLogReset},
    {1537, 1537, kSystem},
    {1792, 1797, kSystem},
    {2048, 2048, kSystem},
    {2304, 2304, kSystem},
});

}  // namespace

std::optional<int32_t> LogTypeToLogItem(int32_t code) noexcept
{
    // Finds the first range that does not end below the code, which needs ranges that ascend and
    // do not overlap. Code 514 finds 513 to 515 and gives kDiskChange; code 7 falls in a gap,
    // finds 10 to 10 and is rejected because it is below `first`.
    const auto codes = std::ranges::lower_bound(kLogCodes, code, {}, &LogCodes::last);
    return codes != kLogCodes.end() && code >= codes->first ? std::optional<int32_t>(codes->item) : std::nullopt;
}

std::optional<EventLogRecord> ToEventLogRecord(const FoundItem& item) noexcept
{
    const std::optional<int32_t> type = item.logType ? LogTypeToLogItem(*item.logType) : std::nullopt;
    if (!item.recordNumber || !item.time || !type)
        return std::nullopt;
    return EventLogRecord{*item.time, *item.recordNumber, *type};
}

std::vector<EventLogRecord> RecentLogRecords::KeepNew(const std::vector<EventLogRecord>& pass, uint32_t passStart)
{
    std::vector<EventLogRecord> fresh;
    // Must come before the insert, or no record would count as new. A record that occurs twice
    // within the same pass is returned twice.
    std::ranges::copy_if(pass, std::back_inserter(fresh),
                         [&](const EventLogRecord& record) { return !m_seen.contains(record); });
    m_seen.insert(pass.begin(), pass.end());
    // Records from `passStart` on stay however many there are, since an overlapping pass can find
    // them again. Of 130 records with 50 older than `passStart`, 30 go and 100 stay; with only 10
    // older ones, 120 stay.
    while (m_seen.size() > kAlwaysRemembered && m_seen.begin()->time < passStart)
        m_seen.erase(m_seen.begin());
    return fresh;
}

}  // namespace tarsk
