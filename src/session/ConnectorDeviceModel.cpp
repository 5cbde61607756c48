// Turns what a login has learnt into the objects that the host sees.
#include "device/IiAlarmInput.h"
#include "device/IiAudioInput.h"
#include "device/IiRelay.h"
#include "device/IiVideoInput.h"
#include "foundation/Log.h"
#include "foundation/WideText.h"
#include "session/Connector.h"
#include "session/DeviceReplies.h"
#include "session/IiDeviceInfo.h"

namespace tarsk {
namespace {

ChannelInit ForChannel(ChannelInit init, uint32_t index, std::string_view utf8Name)
{
    init.index = index;
    init.name = Utf8ToWide(utf8Name);
    return init;
}

// Throws when the host has no such collection or refuses the item, and so fails the connect.
template <class Item, class Init>
void InitializeAndAdd(const ComPtr<IUnknown>& collection, const ComPtr<Item>& item, const Init& init)
{
    item->Initialize(init);
    TARSK_CHECK(collection.As<IHostCollectionFill>()->Add(item.template As<IUnknown>().Get()));
}

}  // namespace

void CConnector::BuildDeviceInfo(LoginKind kind)
{
    const auto login = m_device.GetLoginData();
    const ComPtr<IiDeviceInfo> info = CreateDeviceInfo();
    info->SetInfo({.name = Utf8ToWide(login->dvrName),
                   .ipAddress = Utf8ToWide(login->ipAddress),
                   .macAddress = Utf8ToWide(login->macAddress),
                   .url = Utf8ToWide(m_device.GetUrl().urlWithoutPassword),
                   .type = static_cast<DeviceTypeEnum>(login->deviceType),
                   .description = Utf8ToWide(login->model),
                   .softwareVersion = Utf8ToWide(login->firmware)});
    m_device.SetDeviceInfo(info.As<IDeviceInfo>(), kind);
}

ConnectorResult CConnector::BuildDeviceModel(const ConnectParams& params)
{
    const std::optional<ChannelTitles> titles = GetChannelTitles(m_statusJson);
    if (!titles) {
        LOG_ERROR("The connection info lacks the channel titles or colours.");
        return ConnectorResult::OtherProtocol;
    }

    // The caller of Connect is an owner for as long as it waits.
    const ChannelInit common{{m_init.device, m_owner.lock()}, params.status, params.asyncCommand};
    CreateVideoInputs(common, *titles);
    CreateAudioInputs(common, *titles);
    CreateAlarmInputs(common);
    CreateRelays(common);
    return ConnectorResult::Ok;
}

uint32_t CConnector::GetPtzConfig(uint32_t channels)
{
    const Reply reply = Get("cgi-bin/configManager.cgi?action=getConfig&name=Ptz");
    if (reply.result != ConnectorResult::Ok || reply.isCutShort)
        LOG_WARNING("The PTZ configuration did not arrive whole, so cameras may lack their control.");
    return ParsePtzMask(reply.text, channels);
}

void CConnector::CreateVideoInputs(const ChannelInit& common, const ChannelTitles& titles)
{
    const auto login = m_device.GetLoginData();
    const uint32_t ptzMask = GetPtzConfig(login->channels);
    for (uint32_t channel = 0; channel < login->channels; ++channel) {
        if (!HasBit(login->rights.liveChannelMask, channel))
            continue;
        const auto& [title, brightness, contrast] = titles[channel];
        const ComPtr<IiVideoInput> input = CreateVideoInput();
        InitializeAndAdd(
            m_device.GetVideoInputs(), input,
            VideoInputInit{ForChannel(common, channel, title), brightness, contrast, HasBit(ptzMask, channel)});
        m_device.SetVideoInput(channel, input);
    }
}

void CConnector::CreateAudioInputs(const ChannelInit& common, const ChannelTitles& titles)
{
    for (uint32_t index = 0; index < m_device.GetAudioInputCount(); ++index) {
        const std::string name = index < titles.size() ? titles[index].title : "";
        InitializeAndAdd(m_device.GetAudioInputs(), CreateAudioInput(), ForChannel(common, index, name));
    }
}

void CConnector::CreateAlarmInputs(const ChannelInit& common)
{
    const uint32_t controllable = ParseControllableAlarmInputs(m_statusJson);
    for (uint32_t index = 0; index < m_device.GetChannelCount(); ++index) {
        const std::string name = Format("Contact %u", index + 1);
        InitializeAndAdd(m_device.GetAlarmInputs(), CreateAlarmInput(),
                         AlarmInputInit{ForChannel(common, index, name), HasBit(controllable, index)});
    }
}

void CConnector::CreateRelays(const ChannelInit& common)
{
    for (uint32_t index = 0; index < m_device.GetLoginData()->relays; ++index)
        InitializeAndAdd(m_device.GetRelays(), CreateRelay(), ForChannel(common, index, Format("Relay %u", index + 1)));
}

}  // namespace tarsk
