/*
 * Translates the host's event types through one table into filter bits and recorder mask bits.
 * Every lookup goes through BitsOf, which gives kEventUnsupported and no bits for a type outside
 * the table, so such a type matches no recording.
 */
#include "foundation/domain/EventTypes.h"

#include <algorithm>
#include <array>

namespace tarsk {
namespace {

constexpr uint32_t kAnyRecordBit = 0xFFFF;

struct EventBits {
    int32_t type;
    uint32_t filterBit;
    uint32_t recordBits;
};

constexpr std::array<EventBits, 6> kEventBits = {{
    {kEventContact, 1, kRecordAlarmLocal},
    {kEventMotion, 4, kRecordVideoMotion},
    {kEventVideoRecorded, 8, kAnyRecordBit},
    {kEventVideoLoss, 16, kRecordVideoLoss},
    {kEventProtected, 32, kRecordMarker},
    {kEventRestricted, 64, kRecordRestrict},
}};

EventBits BitsOf(int32_t type)
{
    const auto found = std::ranges::find(kEventBits, type, &EventBits::type);
    return found == kEventBits.end() ? EventBits{kEventUnsupported, 0, 0} : *found;
}

}  // namespace

bool IsSupportedEventType(int32_t type) noexcept
{
    return CheckResultEventType(type) != kEventUnsupported;
}

uint32_t EventTypeToFilterBit(int32_t type) noexcept
{
    return BitsOf(type).filterBit;
}

int32_t CheckResultEventType(int32_t type) noexcept
{
    return BitsOf(type).type;
}

bool RecordMatchesEventType(int32_t type, uint32_t recordMask) noexcept
{
    // Mask 6 matches both contact (4) and motion (2). Video recorded matches any mask from 1 to
    // 0xFFFF; a larger mask matches no type.
    return recordMask <= kAnyRecordBit && (recordMask & BitsOf(type).recordBits) != 0;
}

}  // namespace tarsk
