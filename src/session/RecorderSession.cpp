#include "session/RecorderSession.h"

#include "foundation/Digest.h"
#include "foundation/log/Log.h"
#include "session/ConnectInfo.h"
#include "session/IiStatus.h"
#include "transport/IiCommand.h"

namespace tarsk {
namespace {

using enum ConnectorResult;

constexpr char kLoginPath[] = "RPC2_Login";
constexpr char kCallPath[] = "RPC2";

}  // namespace

// A reply that cannot be read is an empty text, which the caller then fails to parse; a recorder that stays silent
// is not answering.
RecorderReply CRecorderSession::Call(const char* path, const std::string& body, std::optional<uint32_t> sessionCookie,
                                     const CEvent* abort)
{
    const auto command = m_device.GetCommand();
    const OpenRequest request = command->ExecutePostRequest(path, body, sessionCookie, abort);
    if (request.result != CommandResult::Ok)
        return {MapCommandResult(request.result)};
    CommandReply reply = command->ReadResponse(*request.socket, abort);
    return {reply.result == CommandResult::Silent ? NotAnswering : Ok, std::move(reply.text)};
}

ConnectorResult CRecorderSession::DoLoginToDevice(LoginKind kind)
{
    LOG_OPERATE("DoLoginToDevice");
    const SessionReply session = GetSessionID();
    if (session.result != Ok)
        return session.result;
    m_sessionId = session.sessionId;
    if (const ConnectorResult result = GetWebLogin(session.sessionId); result != Ok)
        return result;

    LoginData login{.sessionId = session.sessionId};
    if (const ConnectorResult result = m_queries.ReadLoginData(login, m_statusJson); result != Ok)
        return result;
    m_device.Update(std::move(login), kind);

    if (const ConnectorResult result = DoKeepAlive(); result != Ok) {
        LOG_ERROR("DoKeepAlive error, result=%d", static_cast<int>(result));
        return result;
    }
    if (const auto status = m_device.GetStatus())
        status->SetStatusJson(m_statusJson);
    if (m_device.GetUrl().https)
        LOG_WARNING("The streams of this HTTPS device are not encrypted: video and audio come over plain TCP.");
    return m_queries.CheckFirmware(kind);
}

SessionReply CRecorderSession::GetSessionID()
{
    const RecorderReply reply = Call(kLoginPath, MakeSessionCall(m_device.GetUrl()), std::nullopt, &m_abort);
    const SessionReply session = reply.result == Ok ? ParseSessionReply(reply.text) : SessionReply{reply.result};
    if (session.result == Ok)
        LOG_DEBUG("GetSessionID OK");
    else
        LOG_ERROR("GetSessionID failed, result=%d.", static_cast<int>(session.result));
    return session;
}

ConnectorResult CRecorderSession::GetWebLogin(uint32_t sessionId)
{
    const CURL& url = m_device.GetUrl();
    const std::string call = MakeLoginCall(url, MakeLoginHash(url.password), sessionId);
    const RecorderReply reply = Call(kLoginPath, call, std::nullopt, &m_abort);
    const LoginReply login = reply.result == Ok ? ParseLoginReply(reply.text) : LoginReply{reply.result};
    if (login.result == Ok) {
        m_readings.hasQjFlag = login.hasQjFlag;
        LOG_DEBUG("GetWebLogin OK");
    } else {
        LOG_ERROR("GetWebLogin failed, result=%d.", static_cast<int>(login.result));
    }
    return login.result;
}

ConnectorResult CRecorderSession::DoKeepAlive()
{
    const RecorderReply keepAlive = DVRKeepalive();
    const RecorderReply connectInfo =
        keepAlive.result == Ok ? m_queries.DVRGetConnectInfo() : RecorderReply{keepAlive.result};

    const bool isAborted = m_abort.Wait({});
    const bool isUnreachable = connectInfo.result == NotReachable || connectInfo.result == PortClosed;
    if (!isAborted && (connectInfo.result == Ok || isUnreachable))
        m_report(keepAlive.text, connectInfo.text);
    return connectInfo.result;
}

RecorderReply CRecorderSession::DVRKeepalive()
{
    RecorderReply reply = m_queries.Get("cgi-bin/magicBox.cgi?action=getConnectInfo&keepalive");
    if (reply.result != Ok)
        return reply;
    if (reply.text.empty())
        return {NotReachable};

    const std::optional<KeepAliveReply> keepAlive = ParseKeepAlive(reply.text);
    if (!keepAlive) {
        LOG_ERROR("Parse keepalive packet error, packet is %s.", reply.text.c_str());
        return {OtherProtocol};
    }
    if (keepAlive->deviceTime)
        m_readings.deviceTime = *keepAlive->deviceTime;
    m_device.Update(keepAlive->dstRule);
    return reply;
}

void CRecorderSession::DVRUserLogout(uint32_t sessionId, const CEvent* abort)
{
    LOG_OPERATE("global.logout.");
    const RecorderReply reply = Call(kCallPath, MakeLogoutCall(sessionId), sessionId, abort);
    if (const ConnectorResult result = reply.result == Ok ? ParseLogoutReply(reply.text) : reply.result; result != Ok)
        LOG_ERROR("DVRUserLogout failed, result=%d.", static_cast<int>(result));
}

void CRecorderSession::DoDisconnectFromDevice(const CEvent* abort)
{
    LOG_OPERATE("DoDisconnectFromDevice");
    if (m_sessionId) {
        DVRUserLogout(*m_sessionId, abort);
        // Once is enough, but an aborted logout is sent again at the end.
        if (!abort || !abort->Wait({}))
            m_sessionId.reset();
    }
    TRACE(1, "[%s] Connector: Disconnect OK", m_device.Host());
}

}  // namespace tarsk
