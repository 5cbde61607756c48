// A reply, through the reader and all that the searches make of its items.
#include <utility>

#include "fuzz/Require.h"
#include "search/DataSize.h"
#include "search/EventLogRecords.h"
#include "search/EventRecords.h"
#include "search/TimelineColumns.h"

using namespace tarsk;

namespace {

constexpr TimeTRange kWindow{1709287200, 1709290800};  // 2024-03-01, 10:00 to 11:00

// Both collectors hand their records here. Whatever times an item has, its record must lie within
// the window and have its start no later than its end.
void CheckRecord(const EventFileRecord& record)
{
    Require(kWindow.start <= record.start && record.start <= record.end && record.end <= kWindow.end);
    Require(IsSupportedEventType(record.type));
}

}  // namespace

// Each item of each block goes to both collectors, to the columns and to the event log conversion.
// The results of the last two are not looked at: these calls need only return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(data, data + size);
    EveryEventCollector events(UINT32_MAX, kWindow, CheckRecord);
    FirstLastCollector firstAndLast(UINT32_MAX, kWindow, CheckRecord);
    TimelineColumns columns(kWindow, {70, 52});

    size_t items = 0;
    uint64_t sum = 0;
    SearchReplyReader reader(text);
    while (const FoundBlock* block = reader.NextBlock()) {
        items += block->items.size();
        // The old sum goes to before while the new one takes its place, so the check below notices
        // a sum that wraps around.
        const uint64_t before = std::exchange(sum, AddDataSize(sum, *block, kWindow));
        // Items over all blocks may not outnumber the bytes of the reply, so a short reply cannot
        // claim a long list.
        Require(block->items.size() <= block->count && items <= size && sum >= before);
        for (const FoundItem& item : block->items) {
            events.Add(item);
            firstAndLast.Add(item);
            columns.Add(item);
            ToEventLogRecord(item);
        }
    }
    events.Finish();
    firstAndLast.Finish();
    // A reply that is cut short must also count as a page cut short, though not the other way
    // round.
    Require(!reader.IsCutShort() || reader.IsPageCutShort());
    IsConfirmed(text);
    return 0;
}
