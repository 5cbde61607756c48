// The exchanges that open, keep and close a session.
#include "foundation/Digest.h"
#include "foundation/Log.h"
#include "session/Connector.h"

namespace tarsk {
namespace {

using enum ConnectorResult;

constexpr char kLoginPath[] = "RPC2_Login";
constexpr char kCallPath[] = "RPC2";

}  // namespace

// A reply that cannot be read is an empty text, which the caller then fails to parse.
CConnector::Reply CConnector::Call(const char* path, const std::string& body, std::optional<uint32_t> sessionCookie,
                                   const CEvent* abort)
{
    const auto command = m_device.GetCommand();
    const OpenRequest request = command->ExecutePostRequest(path, body, sessionCookie, abort);
    if (request.result != CommandResult::Ok)
        return {NotReachable};
    return {Ok, command->ReadResponse(*request.socket, abort).text};
}

ConnectorResult CConnector::DoLoginToDevice(LoginKind kind)
{
    LOG_OPERATE("DoLoginToDevice");
    const SessionReply session = GetSessionID();
    if (session.result != Ok)
        return session.result;
    m_sessionId = session.sessionId;
    if (const ConnectorResult result = GetWebLogin(session.sessionId); result != Ok)
        return result;

    LoginData login{.sessionId = session.sessionId};
    if (const ConnectorResult result = ReadLoginData(login); result != Ok)
        return result;
    m_device.Update(std::move(login), kind);

    if (const ConnectorResult result = DoKeepAlive(); result != Ok) {
        LOG_ERROR("DoKeepAlive error, result=%d", static_cast<int>(result));
        return result;
    }
    if (const auto status = m_device.GetStatus())
        status->SetStatusJson(m_statusJson);
    return CheckFirmware(kind);
}

SessionReply CConnector::GetSessionID()
{
    const Reply reply = Call(kLoginPath, MakeSessionCall(m_device.GetUrl()), std::nullopt, &m_abort);
    const SessionReply session = reply.result == Ok ? ParseSessionReply(reply.text) : SessionReply{reply.result};
    if (session.result == Ok)
        LOG_DEBUG("GetSessionID OK");
    else
        LOG_ERROR("GetSessionID failed, result=%d.", static_cast<int>(session.result));
    return session;
}

ConnectorResult CConnector::GetWebLogin(uint32_t sessionId)
{
    const CURL& url = m_device.GetUrl();
    const std::string call = MakeLoginCall(url, MakeLoginHash(url.password), sessionId);
    const Reply reply = Call(kLoginPath, call, std::nullopt, &m_abort);
    const LoginReply login = reply.result == Ok ? ParseLoginReply(reply.text) : LoginReply{reply.result};
    if (login.result == Ok) {
        m_hasQjFlag = login.hasQjFlag;
        LOG_DEBUG("GetWebLogin OK");
    } else {
        LOG_ERROR("GetWebLogin failed, result=%d.", static_cast<int>(login.result));
    }
    return login.result;
}

ConnectorResult CConnector::DoKeepAlive()
{
    const Reply keepAlive = DVRKeepalive();
    const Reply connectInfo = keepAlive.result == Ok ? DVRGetConnectInfo() : Reply{keepAlive.result};

    const bool isAborted = m_abort.Wait({});
    if (!isAborted && (connectInfo.result == Ok || connectInfo.result == NotReachable)) {
        CListenerList<_IiConnectorDVRStatusEvents>::Notify(&_IiConnectorDVRStatusEvents::OnDVRStatus, keepAlive.text,
                                                           connectInfo.text);
    }
    return connectInfo.result;
}

CConnector::Reply CConnector::DVRKeepalive()
{
    Reply reply = Get("cgi-bin/magicBox.cgi?action=getConnectInfo&keepalive");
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
        m_deviceTime = *keepAlive->deviceTime;
    m_device.Update(keepAlive->dstRule);
    return reply;
}

void CConnector::DVRUserLogout(uint32_t sessionId, const CEvent* abort)
{
    LOG_OPERATE("global.logout.");
    const Reply reply = Call(kCallPath, MakeLogoutCall(sessionId), sessionId, abort);
    if (const ConnectorResult result = reply.result == Ok ? ParseLogoutReply(reply.text) : reply.result; result != Ok)
        LOG_ERROR("DVRUserLogout failed, result=%d.", static_cast<int>(result));
}

}  // namespace tarsk
