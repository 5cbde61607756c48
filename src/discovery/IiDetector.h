#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "foundation/ListenerList.h"
#include "foundation/RefCounted.h"
#include "foundation/com/Ptr.h"

#include "qor.h"

namespace tarsk {

enum class DiscoveryMode { CrossSubnet, WithinSubnet };

struct DetectorOptions {
    DiscoveryMode mode = DiscoveryMode::WithinSubnet;
    std::chrono::milliseconds scanPeriod = std::chrono::seconds(10);
    std::chrono::milliseconds maxSilence = std::chrono::seconds(60);  // a device that is silent for longer is removed
};

// Called on the worker's thread.
struct _IiDetectorEvents {
    virtual void OnDeviceDetected2(const ComPtr<IDeviceInfo>& device) = 0;
    virtual void OnDeviceRemoved(const std::wstring& ipAddress) = 0;

    // The sockets could not be opened, so nothing will be found.
    virtual void OnDetectFailed() = 0;

protected:
    ~_IiDetectorEvents() = default;
};

// Scans the network until its last owner lets go; by then its ports are free again.
class IiDetector : public CRefCounted, public CListenerList<_IiDetectorEvents> {
public:
    // Once. The first scan comes a period later.
    virtual void StartDetect(const DetectorOptions& options) = 0;
};

std::shared_ptr<IiDetector> CreateDetectorWorker();

}  // namespace tarsk
