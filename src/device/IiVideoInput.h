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
    virtual void Initialize(const VideoInputInit& init) = 0;

    // Takes no lock, so workers may call it.
    virtual const std::wstring& GetName() const = 0;

    // True until the first status says otherwise.
    virtual bool GetCovertState() const = 0;
};

ComPtr<IiVideoInput> CreateVideoInput();

}  // namespace tarsk
