/*
 * Drives one archive writer against a simulated recorder and notes what the writer and the host
 * do. Connect starts the recorder, NewWriter makes and configures a writer and subscribes to its
 * events, and Record starts it and pumps messages until the final progress arrives. OnEvent
 * collects the events on that way, while HostCalls notes the host's media-file calls under a lock,
 * because they can come from other threads.
 */
#include "export/ExportTest.h"
#include "foundation/domain/EventIds.h"

namespace tarsk::test {
namespace {

void SetObserver(lumora::MediaFileObserver* observer)
{
    static const HMODULE host = LoadLibraryW(L"LumoraHost.dll");
    // The exported function is called through this function's own type, so the two signatures must
    // stay the same.
    std::bit_cast<decltype(&SetObserver)>(GetProcAddress(host, "SetMediaFileObserver"))(observer);
}

}  // namespace

HostCalls::HostCalls()
{
    SetObserver(this);
}

HostCalls::~HostCalls()
{
    SetObserver(nullptr);
}

void HostCalls::Restart(std::function<HRESULT(const std::string&, size_t)> onCall)
{
    const std::lock_guard lock(m_mutex);
    m_calls.clear();
    m_onCall = std::move(onCall);
}

std::vector<std::string> HostCalls::All() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

bool HostCalls::WaitFor(const std::string& call, int times) const
{
    return PumpUntil([&] { return std::ranges::count(All(), call) >= times; });
}

// The call is noted before its result is known, so WaitFor can see a call that is still running.
// `onCall` runs on a copy and without the lock, since it may block while a test reads All().
HRESULT HostCalls::OnCall(const char* call)
{
    std::unique_lock lock(m_mutex);
    const size_t place = m_calls.size();
    m_calls.emplace_back(call);
    const auto onCall = m_onCall;
    lock.unlock();
    return onCall ? onCall(call, place) : S_OK;
}

ExportTest::~ExportTest()
{
    // Events still queued refer to this object, so they are delivered before its members go.
    PumpPending();
    for (const std::filesystem::path& file : lumora::ListFileSet(m_file))
        DeleteFileW(file.c_str());
}

void ExportTest::Connect(sim::Settings settings)
{
    m_proxy = client::Connect(m_recorder.emplace(std::move(settings)).Url());
}

void ExportTest::NewWriter(std::initializer_list<long> tracks, sim::Time from, sim::Time to)
{
    // Late events of the previous writer must arrive before the lists are cleared, or they would
    // count for the new one.
    PumpPending();
    m_writer = Get(m_proxy, &IVelmoraControl::GetArchiveWriter);
    m_connection = Listen<_IArchiveWriterEvents>(m_writer, [this](const Event& event) { OnEvent(event); });
    m_events.clear();
    m_finalStatus.reset();

    // Playback is set here because a new writer starts out live. Tests of live video set the mode
    // again afterwards.
    EXPECT_OK(m_writer->put_Mode(awmPlayback));
    EXPECT_OK(m_writer->put_StartTime(sim::OleDate(from)));
    EXPECT_OK(m_writer->put_EndTime(sim::OleDate(to)));
    EXPECT_OK(m_writer->put_Filename(com::Bstr(m_file.native()).Get()));
    for (const long track : tracks)
        EXPECT_OK(m_writer->AddTrack(track));
}

void ExportTest::OnEvent(const Event& event)
{
    m_events.emplace_back(event.id, event.Integer(1));
    EXPECT_EQ(event.arguments.at(1).vt, event.id == ArchiveWriterEvents::SizeEstimation ? VT_I8 : VT_I4);
    // The size may come before or after the progress of 100, so it is exempt from the check below.
    if (event.id == ArchiveWriterEvents::SizeEstimation)
        return;
    EXPECT_FALSE(m_finalStatus) << "progress after the final one";
    // The status is read from the event's own sender while the event is being handled.
    if (event.Integer(1) == 100)
        m_finalStatus = Get(event.Object<IArchiveWriter>(0), &IArchiveWriter::get_Status);
}

ArchiveWriterStatusEnum ExportTest::WaitForEnd()
{
    EXPECT_TRUE(PumpUntil([this] { return m_finalStatus.has_value(); }));
    // After a timeout this throws, which ends the test instead of returning a made-up status.
    return m_finalStatus.value();
}

ArchiveWriterStatusEnum ExportTest::Record()
{
    EXPECT_OK(m_writer->StartRecording());
    return WaitForEnd();
}

std::shared_ptr<sim::Script> ExportTest::ScriptStream(const std::string& packets)
{
    auto script = m_recorder->TakeOver("playBack.cgi?action=getStream");
    // Stream 77 answers transaction 1, the request for the first channel.
    script->Send(sim::HttpReply(sim::ReplayLine("77", 1)) + packets);
    return script;
}

std::vector<sim::Time> FrameTimes(sim::Time from, sim::Time to)
{
    std::vector<sim::Time> times;
    // `to` itself is left out: at 40 ms a frame, one second gives 25 times.
    for (sim::Time time = from; time < to; time += sim::kFramePeriod)
        times.push_back(time);
    return times;
}

std::string VideoPackets(int channel, sim::Time from, sim::Time to)
{
    std::string packets;
    for (const sim::Time time : FrameTimes(from, to))
        packets += sim::VideoPacket(sim::FrameAt(channel, time));
    return packets;
}

std::vector<sim::Time> TimesOf(const ExportedTrack& track)
{
    std::vector<sim::Time> times;
    std::ranges::transform(track.frames, std::back_inserter(times), &ExportedFrame::time);
    return times;
}

}  // namespace tarsk::test
