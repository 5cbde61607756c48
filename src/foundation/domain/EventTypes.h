// The kinds of recording that can be searched for. A `type` is a value of the host's EventTypeEnum.
#pragma once

#include <cstdint>

namespace tarsk {

inline constexpr int32_t kEventContact = 1;
inline constexpr int32_t kEventMotion = 4;
inline constexpr int32_t kEventVideoRecorded = 6;
inline constexpr int32_t kEventVideoLoss = 8;
inline constexpr int32_t kEventProtected = 9;
inline constexpr int32_t kEventRestricted = 24;
inline constexpr int32_t kEventUnsupported = -1;

// The bits of a recorder's mask of the events in a recording.
inline constexpr uint32_t kRecordVideoCommon = 1;
inline constexpr uint32_t kRecordVideoMotion = 2;
inline constexpr uint32_t kRecordAlarmLocal = 4;
inline constexpr uint32_t kRecordVideoLoss = 8;
inline constexpr uint32_t kRecordCard = 16;
inline constexpr uint32_t kRecordMarker = 32;
inline constexpr uint32_t kRecordRestrict = 64;

bool IsSupportedEventType(int32_t type) noexcept;

// The type's bit in the event search's filter mask, which is not the recorder's mask; 0 for an unsupported type.
uint32_t EventTypeToFilterBit(int32_t type) noexcept;

// The type itself, or kEventUnsupported.
int32_t CheckResultEventType(int32_t type) noexcept;

bool RecordMatchesEventType(int32_t type, uint32_t recordMask) noexcept;

}  // namespace tarsk
