#pragma once

#include "device/ChannelInit.h"
#include "foundation/com/Object.h"

namespace tarsk {

struct AlarmInputInit : ChannelInit {
    bool isControllable = false;
};

struct IiAlarmInput : com::Internal {
    virtual void Initialize(const AlarmInputInit& init) = 0;
};

ComPtr<IiAlarmInput> CreateAlarmInput();

}  // namespace tarsk
