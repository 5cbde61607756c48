#pragma once

#include "device/ChannelInit.h"
#include "foundation/com/Object.h"

namespace tarsk {

struct VideoInputInit : ChannelInit {
    int32_t brightness = 0;
    int32_t contrast = 0;
    bool isPtzCapable = false;
};

struct IiVideoInput : com::Internal {
    // The input keeps the covert state of the device's facts of its channel.
    virtual void Initialize(const VideoInputInit& init) = 0;
};

ComPtr<IiVideoInput> CreateVideoInput();

}  // namespace tarsk
