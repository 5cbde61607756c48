#pragma once

#include "client/EventSink.h"

namespace client {

struct DetectorHandlers {
    std::function<void(const ComPtr<IDeviceInfo>& device)> found;
    std::function<void(const std::string& ipAddress)> removed;
};

// A detector calls its sinks through their table, so MakeDispatchSink does not serve it.
ComPtr<IUnknown> MakeDetectorSink(DetectorHandlers handlers);

}  // namespace client
