#pragma once

#include <memory>
#include <string>

#include "session/IiProxyData.h"

namespace tarsk {

struct EventInit {
    std::shared_ptr<IiProxyData> device;
    EventTypeEnum type = eteNone;
    long state = 0;
    long value = 0;
    bool isAlarm = false;
    std::string description;  // UTF-8
};

// Also writes the event to the log.
ComPtr<IEvent> CreateDeviceEvent(EventInit init);

}  // namespace tarsk
