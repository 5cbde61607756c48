#pragma once

#include "discovery/IiDetector.h"

namespace tarsk {

// The host's IOpenDeviceDetect. It runs one discovery, and fires its events on the thread that created it.
ComPtr<IUnknown> CreateDetector();
ComPtr<IUnknown> CreateDetector(const DetectorOptions& options);

}  // namespace tarsk
