// The realmonitor.cgi request of a live stream, as the live streamer and an export of live video send it.
#pragma once

#include <cstdint>
#include <string>

namespace tarsk {

struct LiveOpening {
    uint32_t channel = 0;
    bool isSubStream = false;
    int32_t sessionId = 0;
};

std::string LiveStreamPath(const LiveOpening& opening);

}  // namespace tarsk
