#include "device/DeviceModel.h"

#include "device/IiAlarmInput.h"
#include "device/IiAudioInput.h"
#include "device/IiRelay.h"
#include "device/IiVideoInput.h"
#include "foundation/WideText.h"
#include "foundation/log/Log.h"
#include "session/ConnectInfo.h"
#include "session/DeviceReplies.h"
#include "transport/IiCommand.h"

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

// Runs on the connection thread, once, while the caller of Connect waits.
class CDeviceModelBuilder {
public:
    explicit CDeviceModelBuilder(const ModelRequest& request)
        : m_request(request), m_device(*request.owner.device), m_login(m_device.GetLoginData())
    {
    }

    ConnectorResult Build();

private:
    uint32_t GetPtzConfig(uint32_t channels) const;
    void CreateVideoInputs(const ChannelInit& common, const ChannelTitles& titles) const;
    void CreateAudioInputs(const ChannelInit& common, const ChannelTitles& titles) const;
    void CreateAlarmInputs(const ChannelInit& common) const;
    void CreateRelays(const ChannelInit& common) const;

    const ModelRequest& m_request;
    IiProxyData& m_device;
    const std::shared_ptr<const LoginData> m_login;
};

ConnectorResult CDeviceModelBuilder::Build()
{
    const std::optional<ChannelTitles> titles = GetChannelTitles(m_request.connectInfoJson);
    if (!titles) {
        LOG_ERROR("The connection info lacks the channel titles or colours.");
        return ConnectorResult::OtherProtocol;
    }

    const ChannelInit common{m_request.owner, m_request.status, m_request.asyncCommand};
    CreateVideoInputs(common, *titles);
    CreateAudioInputs(common, *titles);
    CreateAlarmInputs(common);
    CreateRelays(common);
    return ConnectorResult::Ok;
}

uint32_t CDeviceModelBuilder::GetPtzConfig(uint32_t channels) const
{
    const CommandReply reply = m_device.GetCommand()->ExecuteAndRead(
        {.path = "cgi-bin/configManager.cgi?action=getConfig&name=Ptz", .abort = m_request.abort});
    if (reply.result != CommandResult::Ok || reply.isCutShort)
        LOG_WARNING("The PTZ configuration did not arrive whole, so cameras may lack their control.");
    return ParsePtzMask(reply.text, channels);
}

void CDeviceModelBuilder::CreateVideoInputs(const ChannelInit& common, const ChannelTitles& titles) const
{
    const uint32_t ptzMask = GetPtzConfig(m_login->channels);
    for (uint32_t channel = 0; channel < m_login->channels; ++channel) {
        if (!HasBit(m_login->rights.liveChannelMask, channel))
            continue;
        const auto& [title, brightness, contrast] = titles[channel];
        const VideoInputInit init{ForChannel(common, channel, title), brightness, contrast, HasBit(ptzMask, channel)};
        InitializeAndAdd(m_device.GetVideoInputs(), CreateVideoInput(), init);
        m_device.SetChannelFacts(channel, {init.name});
    }
}

void CDeviceModelBuilder::CreateAudioInputs(const ChannelInit& common, const ChannelTitles& titles) const
{
    for (uint32_t index = 0; index < m_login->audioInputs; ++index) {
        const std::string name = index < titles.size() ? titles[index].title : "";
        InitializeAndAdd(m_device.GetAudioInputs(), CreateAudioInput(), ForChannel(common, index, name));
    }
}

void CDeviceModelBuilder::CreateAlarmInputs(const ChannelInit& common) const
{
    const uint32_t controllable = ParseControllableAlarmInputs(m_request.connectInfoJson);
    for (uint32_t index = 0; index < m_login->channels; ++index) {
        const std::string name = Format("Contact %u", index + 1);
        InitializeAndAdd(m_device.GetAlarmInputs(), CreateAlarmInput(),
                         AlarmInputInit{ForChannel(common, index, name), HasBit(controllable, index)});
    }
}

void CDeviceModelBuilder::CreateRelays(const ChannelInit& common) const
{
    for (uint32_t index = 0; index < m_login->relays; ++index)
        InitializeAndAdd(m_device.GetRelays(), CreateRelay(), ForChannel(common, index, Format("Relay %u", index + 1)));
}

}  // namespace

ConnectorResult BuildDeviceModel(const ModelRequest& request)
{
    return CDeviceModelBuilder(request).Build();
}

}  // namespace tarsk
