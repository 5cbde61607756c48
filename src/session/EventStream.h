// The multipart stream in which a recorder tells of motion, video loss and alarms.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarsk {

inline constexpr int64_t kMaxEventPartSize = int64_t{64} * 1024;

enum class EventCode { VideoMotion, VideoLoss, AlarmLocal };

struct RecorderEvent {
    EventCode code = EventCode::VideoMotion;
    bool isStart = false;
    uint32_t index = 0;  // below 32

    bool operator==(const RecorderEvent&) const = default;
};

struct EventScan {
    std::vector<RecorderEvent> events;
    size_t consumed = 0;  // the rest may be the beginning of a part, and belongs in front of the next bytes
};

// Passes over all that is not a part with a known event, the reply's header included.
EventScan ReadEventParts(std::string_view stream);

}  // namespace tarsk
