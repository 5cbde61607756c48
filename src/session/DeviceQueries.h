// What each login asks the recorder about itself.
#pragma once

#include <string>

#include "foundation/Sync.h"
#include "foundation/domain/ConnectorState.h"
#include "session/IiProxyData.h"
#include "transport/IiCommand.h"

namespace tarsk {

// What the connection worker reports for the outcome of a request.
ConnectorResult MapCommandResult(CommandResult result) noexcept;

// A reply of the recorder to the connection worker.
struct RecorderReply {
    ConnectorResult result = ConnectorResult::NotReachable;
    std::string text;
    bool isCutShort = false;
};

// Keeps no state of its own: what it learns goes into the caller's values. Used on the connection thread.
class CDeviceQueries {
public:
    CDeviceQueries(IiProxyData& device, const CEvent& abort) : m_device(device), m_abort(abort) {}

    RecorderReply Get(std::string path) const;
    RecorderReply DVRGetConnectInfo() const;

    // Fills `login`, and `connectInfo` with the reply that holds the titles, the colours and the contacts, which is
    // left as it was when that reply is refused or unreadable.
    ConnectorResult ReadLoginData(LoginData& login, std::string& connectInfo) const;

    // Warns of firmware too old for the plug-in; fails only when the recorder does not answer.
    ConnectorResult CheckFirmware(LoginKind kind) const;

private:
    ConnectorResult GetDVRInfo(LoginData& login) const;
    static ConnectorResult CheckDvrModel(const std::string& model);
    ConnectorResult GetDVRName(LoginData& login) const;
    ConnectorResult GetConnectionInfo(LoginData& login, std::string& connectInfo) const;
    std::string GetRealFirmwareVersion() const;
    RecorderReply GetFWVersion() const;

    IiProxyData& m_device;
    const CEvent& m_abort;
};

// Hands the device the host's description of the recorder, from the latest login.
void BuildDeviceInfo(IiProxyData& device, LoginKind kind);

}  // namespace tarsk
