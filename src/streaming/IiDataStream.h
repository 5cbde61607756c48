#pragma once

#include "foundation/com/Object.h"
#include "session/IiConnector.h"

namespace tarsk {

struct DataStreamInit : ProxyConnectorInit {
    ComPtr<IUnknown> extra;  // live video: the input's camera controller; replay: the host's playback controller
    uint32_t channel = 0;
};

struct IiDataStream : com::Internal {
    virtual void Initialize(const DataStreamInit& init) = 0;
};

ComPtr<IiDataStream> CreateDataStreamLiveAudio();
ComPtr<IiDataStream> CreateDataStreamLiveVideo();
ComPtr<IiDataStream> CreateDataStreamReplayAudio();
ComPtr<IiDataStream> CreateDataStreamReplayVideo();

}  // namespace tarsk
