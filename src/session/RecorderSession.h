// The exchanges that open, keep and close a session.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "session/DeviceQueries.h"
#include "session/LoginCalls.h"

namespace tarsk {

// What the session learns that any thread may read.
struct SessionReadings {
    std::atomic<bool> hasQjFlag = false;   // the "QJ" of the last login reply
    std::atomic<uint32_t> deviceTime = 0;  // the recorder's clock at the last keep-alive, local seconds since 1970
};

// One login to the recorder, kept alive and logged out again; a reconnect logs in anew with the same object. It lives
// on the connection thread's stack, so no other thread can reach its state.
class CRecorderSession {
public:
    // Called after each keep-alive; either reply may be empty.
    using StatusReport = std::function<void(const std::string& keepAliveReply, const std::string& connectInfoReply)>;

    CRecorderSession(IiProxyData& device, const CEvent& abort, SessionReadings& readings, StatusReport report)
        : m_device(device), m_abort(abort), m_readings(readings), m_report(std::move(report)), m_queries(device, abort)
    {
    }

    ConnectorResult DoLoginToDevice(LoginKind kind);
    ConnectorResult DoKeepAlive();

    // Logs out the latest session, if any. `abort` may cut it short, and then it is sent again the next time.
    void DoDisconnectFromDevice(const CEvent* abort);

    // The connection information of the latest login that gave one whole: the titles, the colours and the contacts.
    const std::string& StatusJson() const { return m_statusJson; }

private:
    RecorderReply Call(const char* path, const std::string& body, std::optional<uint32_t> sessionCookie,
                       const CEvent* abort);
    SessionReply GetSessionID();
    ConnectorResult GetWebLogin(uint32_t sessionId);
    RecorderReply DVRKeepalive();
    void DVRUserLogout(uint32_t sessionId, const CEvent* abort);

    IiProxyData& m_device;
    const CEvent& m_abort;  // ends every request but the last logout
    SessionReadings& m_readings;
    const StatusReport m_report;
    const CDeviceQueries m_queries;

    std::optional<uint32_t> m_sessionId;  // the latest that the recorder gave, until it is logged out
    std::string m_statusJson;
};

}  // namespace tarsk
