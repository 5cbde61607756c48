#pragma once

#include <string>

#include "foundation/com/Object.h"

#include "qor.h"

namespace tarsk {

inline constexpr wchar_t kDeviceProxyProgId[] = L"QOR.Morvane.DeviceProxy";

struct DeviceInfoRecord {
    std::wstring name;
    std::wstring ipAddress;
    std::wstring macAddress;
    std::wstring url;
    std::wstring progId = kDeviceProxyProgId;
    DeviceTypeEnum type{};
    DeviceSubtypeEnum subType = dseTransmitter;
    std::wstring description;
    bool hasAudio = true;
    std::wstring softwareVersion;
};

struct IiDeviceInfo : com::Internal {
    // Before the object is handed to anyone.
    virtual void SetInfo(DeviceInfoRecord record) = 0;
};

ComPtr<IiDeviceInfo> CreateDeviceInfo();

}  // namespace tarsk
