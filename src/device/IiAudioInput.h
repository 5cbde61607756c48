#pragma once

#include "device/ChannelInit.h"
#include "foundation/com/Object.h"

namespace tarsk {

using AudioInputInit = ChannelInit;

struct IiAudioInput : com::Internal {
    virtual void Initialize(const AudioInputInit& init) = 0;
};

ComPtr<IiAudioInput> CreateAudioInput();

}  // namespace tarsk
