#include "session/DeviceQueries.h"

#include "foundation/WideText.h"
#include "foundation/log/Log.h"
#include "session/ConnectInfo.h"
#include "session/DeviceReplies.h"
#include "session/IiDeviceInfo.h"
#include "transport/IiCommand.h"
#include "transport/ReplyText.h"

namespace tarsk {
namespace {

using enum ConnectorResult;

constexpr uint32_t kAudioSampleRate = 8000;

}  // namespace

ConnectorResult MapCommandResult(CommandResult result) noexcept
{
    switch (result) {
    case CommandResult::Ok: return Ok;
    case CommandResult::Unreadable: return OtherProtocol;
    case CommandResult::Refused: return PortClosed;
    case CommandResult::TlsFailed: return TlsFailed;
    case CommandResult::Silent: return NotAnswering;
    case CommandResult::NotSent:
    case CommandResult::ConnectTimedOut: break;
    }
    return NotReachable;
}

namespace {

// The outcome of a request whose reply was read with `hasValue`.
ConnectorResult JudgeInfoReply(ConnectorResult requestResult, bool hasValue)
{
    const ConnectorResult result = requestResult == Ok && !hasValue ? OtherProtocol : requestResult;
    if (result == Ok)
        LOG_DEBUG("GetDVRInfo OK.");
    else
        LOG_ERROR("GetDVRInfo failed, result=%d.", static_cast<int>(result));
    return result;
}

// A service has none, and nobody could ever dismiss its message box.
bool HasInteractiveDesktop()
{
    USEROBJECTFLAGS flags{};
    return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, nullptr) &&
           (flags.dwFlags & WSF_VISIBLE);
}

}  // namespace

RecorderReply CDeviceQueries::Get(std::string path) const
{
    CommandReply reply = m_device.GetCommand()->ExecuteAndRead({.path = std::move(path), .abort = &m_abort});
    const bool isRefused = reply.result == CommandResult::Ok && IsSessionRefused(reply.status, reply.text);
    return {isRefused ? SessionExpired : MapCommandResult(reply.result), std::move(reply.text), reply.isCutShort};
}

RecorderReply CDeviceQueries::DVRGetConnectInfo() const
{
    return Get("cgi-bin/magicBox.cgi?action=getConnectInfo&username=" + EscapeQueryValue(m_device.GetUrl().user));
}

ConnectorResult CDeviceQueries::ReadLoginData(LoginData& login, std::string& connectInfo) const
{
    if (const ConnectorResult result = GetDVRInfo(login); result != Ok)
        return result;
    if (const ConnectorResult result = CheckDvrModel(login.model); result != Ok)
        return result;
    if (const ConnectorResult result = GetDVRName(login); result != Ok)
        return result;
    if (const ConnectorResult result = GetConnectionInfo(login, connectInfo); result != Ok)
        return result;
    login.firmware = GetRealFirmwareVersion();
    return Ok;
}

ConnectorResult CDeviceQueries::GetDVRInfo(LoginData& login) const
{
    const RecorderReply reply = Get("cgi-bin/magicBox.cgi?action=getProductDefinition");
    const std::optional<ProductDefinition> product = ParseProductDefinition(reply.text);
    if (product) {
        login.model = product->model;
        login.deviceType = FindDeviceSeries(product->model);
        login.channels = product->channels;
        login.relays = product->alarmOutputs;
        login.audioInputs = product->audioInputs;
        login.audioSampleRate = kAudioSampleRate;
    }
    return JudgeInfoReply(reply.result, product.has_value());
}

ConnectorResult CDeviceQueries::CheckDvrModel(const std::string& model)
{
    if (IsSupportedModel(model, LetterCase::Exact))
        return Ok;
    LOG_ERROR("The model '%s' is not supported.", model.c_str());
    return OtherProtocol;
}

ConnectorResult CDeviceQueries::GetDVRName(LoginData& login) const
{
    const RecorderReply reply = Get("cgi-bin/configManager.cgi?action=getConfig&name=General");
    const std::optional<std::string> name = ParseMachineName(reply.text);
    login.dvrName = name.value_or("");
    return JudgeInfoReply(reply.result, name.has_value());
}

ConnectorResult CDeviceQueries::GetConnectionInfo(LoginData& login, std::string& connectInfo) const
{
    RecorderReply reply = DVRGetConnectInfo();
    LOG_DEBUG("Get connection info:%s.", reply.text.c_str());
    if (reply.result != Ok)
        return reply.result;

    const std::optional<LoginData> informed = WithConnectInfo(login, reply.text, m_device.GetUrl());
    if (informed)
        login = *informed;
    else
        LOG_ERROR("The connection info is unreadable: no rights, time zone or titles are known.");

    // A recorder may have none to give, and say so in plain text. But JSON that was lost or broken on the way must not
    // pass for that, and no reply may wipe out what an earlier login has learnt.
    const bool isRefusal = !reply.text.empty() && !reply.text.starts_with('{') && IsPlainText(reply.text);
    const bool isDamaged = !informed && (reply.isCutShort || !isRefusal);
    const bool wasKnown = !m_device.GetLoginData()->userNames.empty();
    if (isDamaged || (wasKnown && login.userNames.empty()))
        return OtherProtocol;

    connectInfo = std::move(reply.text);
    return Ok;
}

std::string CDeviceQueries::GetRealFirmwareVersion() const
{
    const auto isWhole = [](const RecorderReply& reply) { return reply.result == Ok && !reply.isCutShort; };

    RecorderReply reply = Get("cgi-bin/magicBox.cgi?action=getFirmwareVersion");
    LOG_DEBUG("Get real firmwork version : %s.", reply.text.c_str());
    if (!isWhole(reply))
        reply = GetFWVersion();
    return isWhole(reply) ? FormatFirmwareVersion(reply.text) : std::string();
}

RecorderReply CDeviceQueries::GetFWVersion() const
{
    RecorderReply reply = Get("cgi-bin/magicBox.cgi?action=getSoftwareVersion");
    LOG_DEBUG("Get firmwork version : %s.", reply.text.c_str());
    return reply;
}

ConnectorResult CDeviceQueries::CheckFirmware(LoginKind kind) const
{
    const RecorderReply version = GetFWVersion();
    if (version.result != Ok)
        return version.result;
    LOG_DEBUG("DVR software version is %s.", version.text.c_str());

    if (IsOutdatedFirmware(version.text)) {
        const std::string warning =
            Format("DVR(ip:%s) is not compatible.\nPlease upgrade to FW 1.3 or later.", m_device.Host());
        LOG_WARNING("%s", warning.c_str());
        // A reconnect must not wait for somebody to come by.
        if (kind == LoginKind::First && HasInteractiveDesktop())
            MessageBoxA(nullptr, warning.c_str(), "Error", MB_OK);
    }
    return Ok;
}

void BuildDeviceInfo(IiProxyData& device, LoginKind kind)
{
    const auto login = device.GetLoginData();
    const ComPtr<IiDeviceInfo> info = CreateDeviceInfo();
    info->SetInfo({.name = Utf8ToWide(login->dvrName),
                   .ipAddress = Utf8ToWide(login->ipAddress),
                   .macAddress = Utf8ToWide(login->macAddress),
                   .url = Utf8ToWide(device.GetUrl().urlWithoutPassword),
                   .type = static_cast<DeviceTypeEnum>(login->deviceType),
                   .description = Utf8ToWide(login->model),
                   .softwareVersion = Utf8ToWide(login->firmware)});
    device.SetDeviceInfo(info.As<IDeviceInfo>(), kind);
}

}  // namespace tarsk
