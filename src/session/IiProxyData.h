#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/Sync.h"
#include "foundation/com/Ptr.h"
#include "foundation/domain/Url.h"
#include "foundation/time/IiTimeConverter.h"
#include "session/LoginData.h"

#include "qor.h"

namespace tarsk {

class IiCommand;
class IiLiveStreamer;
class IiReplayStreamer;
class IiStatus;

struct ConnectionData {
    CURL url;
    std::shared_ptr<IiTimeConverter> timeConverter;
    std::shared_ptr<IiCommand> command;
    std::weak_ptr<IiStatus> status;
};

enum class LoginKind { First, Reconnect };

// What the device knows of a channel that has a video input.
struct ChannelFacts {
    std::wstring name;
    bool isCovert = true;  // until the first status says otherwise
};

// All that belongs to one recorder. The connection worker fills it; every other object of the device reads it, on
// any thread. No member takes the device lock.
class IiProxyData : public CRefCounted {
public:
    // Held by every COM method of the device's objects; never by a worker's loop.
    virtual const CCriticalSection& GetDeviceLock() const = 0;

    // The thread on which the device's events are fired.
    virtual DWORD GetCreatorThreadId() const = 0;

    // Once, before any other object of the connection reads them; they then stay, also after a disconnect.
    virtual void Update(ConnectionData connection) = 0;
    virtual const CURL& GetUrl() const = 0;
    virtual std::shared_ptr<IiCommand> GetCommand() const = 0;
    virtual std::shared_ptr<IiTimeConverter> GetTimeConverter() const = 0;
    virtual std::shared_ptr<IiStatus> GetStatus() const = 0;  // null once the last owner has let go

    // For the "[%s]" that trace lines begin with.
    const char* Host() const { return GetUrl().host.c_str(); }

    virtual void Update(LoginData login, LoginKind kind) = 0;
    virtual void Update(const DstRule& rule) = 0;

    // A snapshot, never null; the next login or keep-alive replaces it.
    virtual std::shared_ptr<const LoginData> GetLoginData() const = 0;

    uint32_t GetChannelCount() const { return GetLoginData()->channels; }
    uint32_t GetAudioInputCount() const { return GetLoginData()->audioInputs; }
    int32_t GetTimeOffset() const { return GetLoginData()->timeOffset; }
    UserRights GetUserRights() const { return GetLoginData()->rights; }

    // Signed, as requests write it.
    int32_t GetSessionId() const { return static_cast<int32_t>(GetLoginData()->sessionId); }

    virtual std::string GetUserNameAt(uint32_t index) const = 0;
    virtual std::optional<uint32_t> FindUser(std::string_view name) const = 0;

    virtual bool IsBeInDst(DATE localStandardTime) const = 0;
    virtual int32_t GetTimeOffsetAt(DATE utc) const = 0;

    virtual void SetDeviceInfo(ComPtr<IDeviceInfo> info, LoginKind kind) = 0;
    virtual ComPtr<IDeviceInfo> GetDeviceInfo() const = 0;

    // The host's collections; null when one could not be created, and after Uninitialize.
    virtual ComPtr<IVideoInputs> GetVideoInputs() const = 0;
    virtual ComPtr<IAudioInputs> GetAudioInputs() const = 0;
    virtual ComPtr<IRelays> GetRelays() const = 0;
    virtual ComPtr<IAlarmInputs> GetAlarmInputs() const = 0;
    virtual ComPtr<IAudioOutputs> GetAudioOutputs() const = 0;
    virtual ComPtr<IVideoOutputs> GetVideoOutputs() const = 0;

    // A channel that the user may not watch has no video input, so a place in the collection is no channel number.
    // The model builder sets the facts once the host has taken the input, which then keeps the covert state.
    virtual void SetChannelFacts(uint32_t channel, ChannelFacts facts) = 0;
    virtual void SetCovertState(uint32_t channel, bool isCovert) = 0;  // for a channel with facts
    virtual std::optional<ChannelFacts> FindChannel(uint32_t channel) const = 0;
    std::optional<std::wstring> FindChannelName(uint32_t channel) const
    {
        std::optional<ChannelFacts> facts = FindChannel(channel);
        return facts ? std::optional(std::move(facts->name)) : std::nullopt;
    }
    // The same into the caller's storage, which a reader of every frame keeps. False for a channel without facts.
    virtual bool CopyChannelName(uint32_t channel, std::wstring& name) const = 0;

    // A registration does not own its streamer, and ends with the last owner. The caller holds the device lock.
    virtual std::shared_ptr<IiLiveStreamer> GetLiveStreamer() const = 0;
    virtual void SetLiveStreamer(std::weak_ptr<IiLiveStreamer> streamer) = 0;
    virtual std::shared_ptr<IiReplayStreamer> FindReplayStreamer(uintptr_t key) const = 0;
    virtual void SetReplayStreamer(uintptr_t key, std::weak_ptr<IiReplayStreamer> streamer) = 0;

    virtual void LogData() const = 0;

    // Lets go of the channel objects and the device information, which hold this object in turn.
    virtual void Uninitialize() noexcept = 0;
};

std::shared_ptr<IiProxyData> CreateProxyData(DWORD creatorThreadId);

}  // namespace tarsk
