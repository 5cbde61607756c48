#pragma once

#include "foundation/com/Object.h"
#include "session/IiConnector.h"
#include "streaming/StreamLogicalType.h"

namespace tarsk {

struct LiveStreamInit : ProxyConnectorInit {
    uint32_t channel = 0;
    StreamLogicalType logicalType = StreamLogicalType::Video;
};

struct IiLiveStream : com::Internal {
    // Takes effect with the next start. The caller holds the device lock.
    virtual void SetEncoder(long encoder) noexcept = 0;
};

ComPtr<IiLiveStream> CreateLiveStream(const LiveStreamInit& init);

}  // namespace tarsk
