#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "foundation/domain/Channels.h"
#include "session/IiConnector.h"

namespace tarsk {

struct ChannelStatus {
    bool isCovert = false;
    bool hasSignal = false;
    bool hasMotion = false;
    bool isInAlarm = false;
};

struct RelayStatus {
    bool isActive = false;
    bool isControllable = false;
};

// A recorder reports none of these, so they are always false.
struct DeviceHealth {
    bool fanFailure = false;
    bool temperatureFailure = false;
    bool hardDiskFailure = false;
    bool hardDiskFull = false;
    bool unacknowledgedAlarm = false;
    bool incompatibility = false;
};

struct SystemStatus {
    std::array<ChannelStatus, kMaxChannels> channels;
    std::array<RelayStatus, 6> relays;
    DeviceHealth health;
};

// Called on the status channel's thread and on the connection thread, one call at a time and in the order of the
// changes.
struct _IiStatusEvents {
    virtual void OnSystemStatusChanged(const SystemStatus& status) = 0;
};

// Follows the recorder's inputs and relays, by its event stream and its keep-alive replies.
class IiStatus : public CRefCounted, public CListenerList<_IiStatusEvents> {
public:
    // The state at a login, from which the next report starts.
    virtual void SetStatusJson(const std::string& json) = 0;

    // Reports the current state to the listeners.
    virtual void UpdateSystemStatus() = 0;
};

std::shared_ptr<IiStatus> CreateStatus(const ProxyConnectorInit& init,
                                       std::chrono::milliseconds reattachPeriod = std::chrono::seconds(3));

}  // namespace tarsk
