#include <array>
#include <map>

#include "foundation/HostObjects.h"
#include "foundation/domain/Channels.h"
#include "foundation/log/Log.h"
#include "session/IiProxyData.h"

namespace tarsk {
namespace {

constexpr int32_t kDstSeconds = 3600;
constexpr double kSecondsPerDay = 86400.0;

// How far the first connect has come. It only decides what LogData has to tell.
enum class ProxyDataState { GotInitialized, GotConnectionUpdate, GotLoginUpdate, GotDeviceInfoUpdate };

constexpr std::array kStateNames = {"GotInitialized", "GotConnectionUpdate", "GotLoginUpdate", "GotDeviceInfoUpdate"};

// The COM objects of a device, and what it knows of its channels. The objects are released outside the data lock, for
// they may call back as they go.
struct DeviceObjects {
    ComPtr<IVideoInputs> videoInputs;
    ComPtr<IAudioInputs> audioInputs;
    ComPtr<IRelays> relays;
    ComPtr<IAlarmInputs> alarmInputs;
    ComPtr<IAudioOutputs> audioOutputs;
    ComPtr<IVideoOutputs> videoOutputs;
    ComPtr<IDeviceInfo> info;
    std::array<std::optional<ChannelFacts>, kMaxChannels> channels;
};

DeviceObjects CreateCollections()
{
    return {.videoInputs = TryCreateHostObject<IVideoInputs>(CLSID_HostVideoInputs),
            .audioInputs = TryCreateHostObject<IAudioInputs>(CLSID_HostAudioInputs),
            .relays = TryCreateHostObject<IRelays>(CLSID_HostRelays),
            .alarmInputs = TryCreateHostObject<IAlarmInputs>(CLSID_HostAlarmInputs),
            .audioOutputs = TryCreateHostObject<IAudioOutputs>(CLSID_HostAudioOutputs),
            .videoOutputs = TryCreateHostObject<IVideoOutputs>(CLSID_HostVideoOutputs)};
}

std::string Describe(const DstRule& rule)
{
    const auto describe = [](const DstTransition& at) {
        return Format("year:%u, month:%d, week:%d, weekday:%d, hour:%d, minute:%d", at.year, at.month, at.week, at.day,
                      at.hour, at.minute);
    };
    return Format("Dst on:%d, [Dst start: %s] [Dst end: %s].", rule.enabled, describe(rule.start).c_str(),
                  describe(rule.end).c_str());
}

std::vector<std::string> DumpLines(const LoginData& login)
{
    const auto describe = [](const DstTransition& at) {
        return Format("mon=%d wk=%d wdy=%d hr=%d min=%d", at.month, at.week, at.day, at.hour, at.minute);
    };
    return {Format("DvrModel:       '%s'", login.model.c_str()),
            Format("MacAddress:     '%s'", login.macAddress.c_str()),
            Format("IpAddress:      '%s'", login.ipAddress.c_str()),
            Format("FwVersion:      '%s'", login.firmware.c_str()),
            Format("NrChannels:     %u", login.channels),
            Format("NrRelays:       %u", login.relays),
            Format("DvrName:\t\t'%s", login.dvrName.c_str()),
            Format("DST:            %s", login.dstRule.enabled ? "on" : "off"),
            "DST Start:      " + describe(login.dstRule.start),
            "DST End:        " + describe(login.dstRule.end),
            Format("UTC TimeOffset: %d", login.timeOffset)};
}

class CProxyData : public IiProxyData {
public:
    explicit CProxyData(DWORD creatorThreadId) : m_creatorThreadId(creatorThreadId) {}

    const CCriticalSection& GetDeviceLock() const override { return m_deviceLock; }
    DWORD GetCreatorThreadId() const override { return m_creatorThreadId; }

    void Update(ConnectionData connection) override;
    const CURL& GetUrl() const override { return m_connection.url; }
    std::shared_ptr<IiCommand> GetCommand() const override { return Read(m_connection.command); }
    std::shared_ptr<IiTimeConverter> GetTimeConverter() const override { return Read(m_connection.timeConverter); }
    std::shared_ptr<IiStatus> GetStatus() const override { return Read(m_connection.status).lock(); }

    void Update(LoginData login, LoginKind kind) override;
    void Update(const DstRule& rule) override;
    std::shared_ptr<const LoginData> GetLoginData() const override { return Read(m_login); }

    std::string GetUserNameAt(uint32_t index) const override;
    std::optional<uint32_t> FindUser(std::string_view name) const override;

    bool IsBeInDst(DATE localStandardTime) const override;
    int32_t GetTimeOffsetAt(DATE utc) const override;

    void SetDeviceInfo(ComPtr<IDeviceInfo> info, LoginKind kind) override;
    ComPtr<IDeviceInfo> GetDeviceInfo() const override { return Read(m_objects.info); }

    ComPtr<IVideoInputs> GetVideoInputs() const override { return Read(m_objects.videoInputs); }
    ComPtr<IAudioInputs> GetAudioInputs() const override { return Read(m_objects.audioInputs); }
    ComPtr<IRelays> GetRelays() const override { return Read(m_objects.relays); }
    ComPtr<IAlarmInputs> GetAlarmInputs() const override { return Read(m_objects.alarmInputs); }
    ComPtr<IAudioOutputs> GetAudioOutputs() const override { return Read(m_objects.audioOutputs); }
    ComPtr<IVideoOutputs> GetVideoOutputs() const override { return Read(m_objects.videoOutputs); }

    void SetChannelFacts(uint32_t channel, ChannelFacts facts) override;
    void SetCovertState(uint32_t channel, bool isCovert) override;
    std::optional<ChannelFacts> FindChannel(uint32_t channel) const override;
    bool CopyChannelName(uint32_t channel, std::wstring& name) const override;

    std::shared_ptr<IiLiveStreamer> GetLiveStreamer() const override { return m_liveStreamer.lock(); }
    void SetLiveStreamer(std::weak_ptr<IiLiveStreamer> streamer) override { m_liveStreamer = std::move(streamer); }
    std::shared_ptr<IiReplayStreamer> FindReplayStreamer(uintptr_t key) const override;
    void SetReplayStreamer(uintptr_t key, std::weak_ptr<IiReplayStreamer> streamer) override;

    void LogData() const override;
    void Uninitialize() noexcept override { Exchange(m_objects, {}); }

private:
    template <class T>
    T Read(const T& member) const
    {
        CScopedLock lock(m_dataLock);
        return member;
    }

    // Gives the old value, which thus ends outside the lock.
    template <class T>
    T Exchange(T& member, T value)
    {
        CScopedLock lock(m_dataLock);
        return std::exchange(member, std::move(value));
    }

    void Publish(LoginData login);

    const DWORD m_creatorThreadId;
    ProxyDataState m_state = ProxyDataState::GotInitialized;  // the connection thread's

    CCriticalSection m_deviceLock;
    std::weak_ptr<IiLiveStreamer> m_liveStreamer;
    std::map<uintptr_t, std::weak_ptr<IiReplayStreamer>> m_replayStreamers;

    CCriticalSection m_dataLock;
    ConnectionData m_connection;
    std::shared_ptr<const LoginData> m_login = std::make_shared<LoginData>();
    DeviceObjects m_objects = CreateCollections();
};

void CProxyData::Update(ConnectionData connection)
{
    Exchange(m_connection, std::move(connection));
    m_state = ProxyDataState::GotConnectionUpdate;

    const CURL& url = GetUrl();
    LOG_DEBUG("Url:%s, address:%s, port:%d, protocol:%s, user name:%s.",
              EscapeControls(RemoveUrlPassword(url.url)).c_str(), EscapeControls(url.host).c_str(), url.port,
              EscapeControls(url.scheme).c_str(), EscapeControls(url.user).c_str());
}

void CProxyData::Publish(LoginData login)
{
    const auto snapshot = std::make_shared<const LoginData>(std::move(login));
    Exchange(m_login, snapshot);
    if (const auto converter = GetTimeConverter())
        converter->Refresh(snapshot->timeOffset, snapshot->dstRule);
}

void CProxyData::Update(LoginData login, LoginKind kind)
{
    const UserRights& rights = login.rights;
    LOG_DEBUG("*********** Login update device data *************");
    LOG_DEBUG("DVR model:%u, DVR model string:%s, Device type:%d, Channels num:%u, Relays num:%u, Audio num:%u, "
              "Mac:%s, Ip:%s, Firmware version:%s.",
              login.dvrModel, login.model.c_str(), static_cast<int>(login.deviceType), login.channels, login.relays,
              login.audioInputs, login.macAddress.c_str(), login.ipAddress.c_str(), login.firmware.c_str());
    LOG_DEBUG("User name:%s, user level:%u, login id:%s, user index:%u.", login.base64UserName.c_str(), login.userLevel,
              login.loginId.c_str(), login.userIndex);
    LOG_DEBUG("Time offset:%d, %s", login.timeOffset, Describe(login.dstRule).c_str());
    LOG_DEBUG("[User right: Search:%d, Export:%d, Alarmack:%d, Live:%u, Playback:%u, Relay:%d].", rights.canSearch,
              rights.canExport, rights.canAcknowledgeAlarms, rights.liveChannelMask, rights.replayChannelMask,
              rights.canSwitchRelays);
    LOG_DEBUG("**************************************************");

    Publish(std::move(login));
    if (kind == LoginKind::First)
        m_state = ProxyDataState::GotLoginUpdate;
}

void CProxyData::Update(const DstRule& rule)
{
    LoginData login = *GetLoginData();
    login.dstRule = rule;
    Publish(std::move(login));
    LOG_DEBUG("%s", Describe(rule).c_str());
}

std::string CProxyData::GetUserNameAt(uint32_t index) const
{
    const auto login = GetLoginData();
    return index < login->userNames.size() ? login->userNames[index] : std::string();
}

std::optional<uint32_t> CProxyData::FindUser(std::string_view name) const
{
    const auto login = GetLoginData();
    const auto user = std::ranges::find(login->userNames, name);
    if (user == login->userNames.end())
        return std::nullopt;
    return static_cast<uint32_t>(user - login->userNames.begin());
}

bool CProxyData::IsBeInDst(DATE localStandardTime) const
{
    const auto [isInDst, period] = tarsk::IsBeInDst(GetLoginData()->dstRule, localStandardTime);
    if (period) {
        LOG_DEBUG("Dst starttime:%s, endtime:%s.timestamp:%s, dst flag=%d.",
                  FormatDateTime(period->start, true).c_str(), FormatDateTime(period->end, true).c_str(),
                  FormatDateTime(localStandardTime, true).c_str(), isInDst);
    }
    return isInDst;
}

int32_t CProxyData::GetTimeOffsetAt(DATE utc) const
{
    const int32_t offset = GetTimeOffset();
    return IsBeInDst(utc + offset / kSecondsPerDay) ? offset + kDstSeconds : offset;
}

void CProxyData::SetDeviceInfo(ComPtr<IDeviceInfo> info, LoginKind kind)
{
    Exchange(m_objects.info, std::move(info));
    if (kind == LoginKind::First)
        m_state = ProxyDataState::GotDeviceInfoUpdate;
}

void CProxyData::SetChannelFacts(uint32_t channel, ChannelFacts facts)
{
    Exchange(m_objects.channels.at(channel), std::optional(std::move(facts)));
}

void CProxyData::SetCovertState(uint32_t channel, bool isCovert)
{
    CScopedLock lock(m_dataLock);
    if (channel < kMaxChannels && m_objects.channels[channel])
        m_objects.channels[channel]->isCovert = isCovert;
}

std::optional<ChannelFacts> CProxyData::FindChannel(uint32_t channel) const
{
    return channel < kMaxChannels ? Read(m_objects.channels[channel]) : std::nullopt;
}

bool CProxyData::CopyChannelName(uint32_t channel, std::wstring& name) const
{
    CScopedLock lock(m_dataLock);
    if (channel >= kMaxChannels || !m_objects.channels[channel])
        return false;
    name = m_objects.channels[channel]->name;
    return true;
}

std::shared_ptr<IiReplayStreamer> CProxyData::FindReplayStreamer(uintptr_t key) const
{
    const auto entry = m_replayStreamers.find(key);
    return entry == m_replayStreamers.end() ? nullptr : entry->second.lock();
}

void CProxyData::SetReplayStreamer(uintptr_t key, std::weak_ptr<IiReplayStreamer> streamer)
{
    m_replayStreamers[key] = std::move(streamer);
    std::erase_if(m_replayStreamers, [](const auto& entry) { return entry.second.expired(); });
}

void CProxyData::LogData() const
{
    const std::string rule(60, '*');
    std::vector lines = {rule, Format("ProxyDataState: '%s'", kStateNames[static_cast<size_t>(m_state)])};
    if (m_state >= ProxyDataState::GotLoginUpdate)
        std::ranges::move(DumpLines(*GetLoginData()), std::back_inserter(lines));
    lines.push_back(rule);

    const std::string prefix = m_state >= ProxyDataState::GotConnectionUpdate ? Format("[%s] ", Host()) : "";
    for (const std::string& line : lines)
        LOG_AND_TRACE(LogLevel::Debug, TraceAt(2), nullptr, "%s%s", prefix.c_str(), line.c_str());
}

}  // namespace

std::shared_ptr<IiProxyData> CreateProxyData(DWORD creatorThreadId)
{
    return MakeRefCounted<CProxyData>(creatorThreadId);
}

}  // namespace tarsk
