#pragma once

#include "client/Calls.h"
#include "client/MessagePump.h"

namespace client {

// The plug-in from Startup to Shutdown, on a thread that is in a COM apartment.
class Plugin {
public:
    Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ~Plugin();

    // Shuts it down and waits until its last object and thread are gone, so that a logout is not cut off.
    bool Stop(std::chrono::milliseconds timeout);

private:
    ComPtr<IOpenZEPCore> m_core;
};

// Whether a COM server of this process has no object or thread left; true as well when it is not loaded.
bool CanUnload(const wchar_t* library = L"TarskProxy.dll");

// Throws std::runtime_error, which says why, unless the recorder accepts. Releasing the proxy disconnects it.
ComPtr<IDeviceProxy> Connect(std::string_view url);

}  // namespace client
