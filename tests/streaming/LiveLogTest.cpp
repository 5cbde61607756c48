// What a live run writes to the log: at the level that the plug-in ships with, no line for each frame.
#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "TarskProxyVersion.h"
#include "client/Media.h"
#include "support/PluginTest.h"

namespace tarsk::test {
namespace {

using UniqueKey = UniqueHandle<HKEY, RegCloseKey>;

constexpr int kChannels = 16;
constexpr int kFramesEach = 30;

// The machine's registry, for this process alone while it lives: empty but for the plug-in's LogLevel if given.
class PrivateMachineRegistry {
public:
    explicit PrivateMachineRegistry(std::optional<DWORD> logLevel)
    {
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  m_root.Put(), nullptr),
                  ERROR_SUCCESS);
        if (logLevel) {
            UniqueKey settings;
            EXPECT_EQ(RegCreateKeyExA(m_root.Get(), "SOFTWARE\\Ostrel\\TarskProxy", 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, settings.Put(), nullptr),
                      ERROR_SUCCESS);
            RegSetValueExA(settings.Get(), "LogLevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*logLevel),
                           sizeof(DWORD));
        }
        EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_root.Get()), ERROR_SUCCESS);
    }
    PrivateMachineRegistry(const PrivateMachineRegistry&) = delete;
    PrivateMachineRegistry& operator=(const PrivateMachineRegistry&) = delete;
    ~PrivateMachineRegistry()
    {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        m_root.Reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str());
    }

private:
    const std::string m_path = "Software\\TarskProxyTests\\" + std::to_string(GetCurrentProcessId());
    UniqueKey m_root;
};

// Streams every channel's video, and no sound, until each has delivered so many frames.
void StreamAllChannels(const sim::Recorder& recorder)
{
    const auto proxy = Connect(recorder.Url());
    const auto delivered = std::make_shared<std::array<std::atomic<int>, kChannels>>();
    std::vector<ComPtr<IOpenLiveStream2>> streams;
    std::vector<Connection> connections;
    for (const auto& input : Items(Get(proxy, &IDeviceProxy::get_VideoInputs))) {
        streams.push_back(LiveStreamOf(SourceOf(Get(input, &IVideoInput::get_Stream))));
        connections.push_back(ListenToItems(streams.back(), [delivered, channel = streams.size() - 1](
                                                                IUnknown&, IStreamItem&) { ++(*delivered)[channel]; }));
        EXPECT_OK(streams.back()->StartStreaming());
    }
    ASSERT_EQ(streams.size(), size_t{kChannels});
    EXPECT_TRUE(PumpUntil([&] {
        return std::ranges::all_of(*delivered, [](const std::atomic<int>& count) { return count >= kFramesEach; });
    }));
    for (const auto& stream : streams)
        EXPECT_OK(stream->StopStreaming());
}

size_t Count(const std::string& text, std::string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(LiveLog, WritesNoLineForEachFrameUnlessItsLevelIsDebug)
{
    const com::Apartment apartment(COINIT_APARTMENTTHREADED);
    sim::Recorder recorder({.channels = kChannels, .audioInputs = kChannels});
    for (const std::optional<DWORD> level : {std::optional<DWORD>(), std::optional<DWORD>(4)}) {
        SCOPED_TRACE(level ? "LogLevel 4" : "no LogLevel");
        LogWatcher log;
        recorder.ForgetRequests();
        std::optional<Plugin> plugin;
        {
            const PrivateMachineRegistry registry(level);
            plugin.emplace();
        }
        StreamAllChannels(recorder);
        EXPECT_TRUE(plugin->Stop(30s));

        const std::string text = log.TextOfThisProcess();
        EXPECT_THAT(text, testing::StartsWith("[Operate]"));
        const std::string first = text.substr(0, text.find('\n'));
        EXPECT_THAT(first, testing::HasSubstr("\tTarskProxy " TARSK_VERSION ", OpenSSL 3."));
        EXPECT_THAT(first, testing::HasSubstr(" on Windows "));
        EXPECT_THAT(first, testing::EndsWith(". Times in this log are UTC."));

        // Sound that nobody asked for is dropped, and said so once a connection, which the channel may have made anew.
        const size_t dropped = Count(text, "\tpSocketMap->fEnableAudio is disable.\n");
        EXPECT_GE(dropped, size_t{kChannels});
        EXPECT_LE(dropped, recorder.Requests("realmonitor.cgi").size());
        const size_t frames = kChannels * kFramesEach;
        if (level) {
            for (const char* line : {"\tLive time:", "\tFrame timestamp:", "\tDVR timestamp offset is:"})
                EXPECT_GE(Count(text, line), frames) << line;
            EXPECT_GE(Count(text, "\tLive time stamp="), size_t{kChannels});
        } else {
            EXPECT_EQ(Count(text, "[Debug]"), 0u);
        }
    }
}

}  // namespace
}  // namespace tarsk::test
