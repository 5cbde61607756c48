#pragma once

#include <mutex>

#include "export/Unpack.h"
#include "foundation/domain/EventIds.h"
#include "host/MediaFile.h"
#include "support/PluginTest.h"

namespace tarsk::test {

inline constexpr sim::Time kStart = sim::kRecordingsStart;

// Notes the calls to the host's media-file classes, and can have one of them fail.
class HostCalls : lumora::MediaFileObserver {
public:
    HostCalls();
    ~HostCalls();

    // Forgets the calls so far. `onCall` gets the name and the place of each call, and gives its result.
    void Restart(std::function<HRESULT(const std::string&, size_t)> onCall = nullptr);
    std::vector<std::string> All() const;
    bool WaitFor(const std::string& call, int times = 1) const;

private:
    HRESULT OnCall(const char* call) override;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::function<HRESULT(const std::string&, size_t)> m_onCall;
};

// Outlives the plug-in's threads.
struct WithHostCalls {
    HostCalls m_host;
};

// One archive writer at a time, on a connected recorder.
class ExportTest : protected WithHostCalls, public PluginTest {
protected:
    ~ExportTest() override;

    void Connect(sim::Settings settings = {});

    // Makes m_writer a new one for recordings, with m_file as its name.
    void NewWriter(std::initializer_list<long> tracks, sim::Time from, sim::Time to);

    // Waits for the progress of 100, and gives the status as it was inside that event.
    ArchiveWriterStatusEnum WaitForEnd();
    ArchiveWriterStatusEnum Record();
    ArchiveWriterStatusEnum Status() const { return Get(m_writer, &IArchiveWriter::get_Status); }

    // Has the next playback stream begin with these packets, and stay open.
    std::shared_ptr<sim::Script> ScriptStream(const std::string& packets);

    // Outside every ANSI code page.
    const std::filesystem::path m_file =
        std::filesystem::temp_directory_path() / (L"\u8A3C\u0416-" + std::to_wstring(GetCurrentProcessId()));

    std::optional<sim::Recorder> m_recorder;
    ComPtr<IDeviceProxy> m_proxy;
    ComPtr<IArchiveWriter> m_writer;
    std::vector<std::pair<DISPID, int64_t>> m_events;
    Connection m_connection;

private:
    void OnEvent(const Event& event);

    std::optional<ArchiveWriterStatusEnum> m_finalStatus;
};

// The times of the simulator's frames from `from` up to `to`, and its packets for them.
std::vector<sim::Time> FrameTimes(sim::Time from, sim::Time to);
std::string VideoPackets(int channel, sim::Time from, sim::Time to);

std::vector<sim::Time> TimesOf(const ExportedTrack& track);

}  // namespace tarsk::test
