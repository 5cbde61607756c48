#pragma once

#include <string>

#include "foundation/com/Object.h"
#include "session/IiConnector.h"

namespace tarsk {

struct TrackInit : ProxyConnectorInit {
    DATE start = 0;  // both 0 for a track without a time range
    DATE end = 0;
    uint32_t trackId = 0;  // the channel
    uint32_t sourceId = 0;
    std::wstring sourceUrl;
};

struct IiTrack : com::Internal {
    virtual void Initialize(const TrackInit& init) = 0;
};

ComPtr<IiTrack> CreateTrack();

}  // namespace tarsk
