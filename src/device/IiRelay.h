#pragma once

#include "device/ChannelInit.h"
#include "foundation/com/Object.h"

namespace tarsk {

using RelayInit = ChannelInit;

struct IiRelay : com::Internal {
    virtual void Initialize(const RelayInit& init) = 0;
};

ComPtr<IiRelay> CreateRelay();

}  // namespace tarsk
