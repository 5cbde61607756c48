/*
 * Plays a host's whole session against a simulated recorder, from connecting to disconnecting, and
 * checks what each step delivers. A step returns true if it worked and false if the plug-in
 * reported a failure; it throws if something hangs or is wrong without a report. Run repeats a
 * step that failed until it works, and returns the names of those that did. The steps share the
 * proxy that Connect makes and Disconnect releases, so their order matters. The Allowance says
 * which losses the checks accept.
 */
#include "system/SweepScenario.h"
#include "foundation/domain/EventIds.h"

#include <mutex>
#include <sstream>

#include "client/Media.h"
#include "client/Playback.h"
#include "export/ExportTest.h"
#include "foundation/Sync.h"
#include "search/SearchTest.h"

namespace tarsk::test {
namespace {

using Texts = std::vector<std::string>;

// Twice the longest silence that the plug-in sits out.
constexpr std::chrono::seconds kStepLimit{60};
constexpr std::chrono::seconds kSilenceLimit{5};
constexpr std::chrono::milliseconds kPauseBeforeRetry{200};

// The recorded window thus holds 50 frames in two groups of 25.
constexpr size_t kGroupFrames = 25, kRecordedFrames = 2 * kGroupFrames, kLiveFrames = 20, kPcmPerFrame = 640;
// The first moment after the window: a frame at this time no longer belongs to it.
constexpr sim::Time kSweepEnd = kSweepStart + kRecordedFrames * sim::kFramePeriod;

void Require(bool isMet, const std::string& complaint)
{
    if (!isMet)
        throw std::runtime_error(complaint);
}

// Only `found` decides the type, so that an expected literal such as "V1.4.2" is converted to it.
template <class Value>
void RequireEqual(const Value& found, const std::type_identity_t<Value>& expected)
{
    Require(found == expected, testing::PrintToString(found) + " is not " + testing::PrintToString(expected));
}

void Await(const std::function<bool()>& hasEnded)
{
    Require(PumpIdlyUntil(hasEnded, kStepLimit), "it did not end");
}

struct Frame {
    sim::Time time;
    std::string annexB;
};

Frame FrameOf(IStreamItem& item)
{
    // An OLE date counts days from 30 December 1899, with the time as a fraction: 1.5 is noon on
    // the 31st.
    const std::chrono::duration<double, std::chrono::days::period> date(
        Get(ComPtr(&item), &IStreamItem::get_DeviceTime));
    std::ostringstream annexB;
    WriteAnnexB(annexB, PayloadOf(item));
    // A fraction of a day seldom hits a millisecond exactly. Cutting it off could make a frame one
    // millisecond early, and RequireDecodable compares times for equality.
    return {sim::Utc(1899, 12, 30) + round<std::chrono::milliseconds>(date), annexB.str()};
}

// Without the parameter sets, which the plug-in corrects.
std::string_view SlicesOf(std::string_view frame)
{
    // Finds the start code with the first byte of an IDR slice. The length is given because the
    // text begins with zero bytes. A frame without such a slice is compared whole.
    const size_t slice = frame.find(std::string_view("\0\0\1\x65", 4));
    return slice == frame.npos ? frame : frame.substr(slice);
}

// No fault excuses a frame that lacks the one it builds on, nor one that is not the recorder's, but for the one whose
// damage an export keeps.
void RequireDecodable(const std::vector<Frame>& frames, size_t damagedFrames = 0)
{
    sim::Time last;
    for (const auto& [time, annexB] : frames) {
        const std::string name = "picture " + std::to_string(sim::PictureIndexAt(time));
        // Each corrupt frame uses up one of the damaged ones allowed, so with an allowance of 1
        // the second one throws.
        if (SlicesOf(annexB) != SlicesOf(sim::PictureAt(time))) {
            Require(damagedFrames > 0, name + " is corrupt");
            --damagedFrames;
        }
        // A key frame may follow any gap, while any other must come exactly one period after the
        // frame before it. The first frame has none before it and so must be a key frame.
        Require(sim::IsKeyFrameAt(time) || time == last + sim::kFramePeriod, name + " follows a missing one");
        last = time;
    }
}

class Scenario {
public:
    Scenario(sim::Recorder& recorder, const Allowance& allowance) : m_recorder(recorder), m_allowance(allowance) {}
    // Also removes the exported file when a step throws.
    ~Scenario() { DeleteFileW(m_file.c_str()); }

    Texts Run();

private:
    // Each is false after a failure that the host was told of.
    bool Connect();
    bool WatchLive();
    bool FindEvents();
    bool FindMotion();
    bool ReadLog();
    bool Replay();
    bool Estimate();
    bool Export();
    bool Disconnect();

    void RequireDevice() const;
    // `mayLack`: how many of the expected results a successful run may lack.
    bool Find(SearchTypeEnum type, const std::vector<long>& tracks, const Texts& expected, size_t mayLack = 0) const;
    bool AwaitFrames(const std::function<bool()>& haveCome) const;
    void RequireRecording(const std::vector<Frame>& frames) const;
    ComPtr<IArchiveWriter> MakeWriter() const;

    sim::Recorder& m_recorder;
    // A copy, so the same losses are accepted throughout the run.
    const Allowance m_allowance;
    // The thread's number keeps apart the files of scenarios that run on several threads at once.
    const std::filesystem::path m_file =
        std::filesystem::temp_directory_path() / ("sweep-" + std::to_string(GetCurrentThreadId()));
    // Null until Connect succeeds and again after Disconnect; the steps between use it without a
    // check.
    ComPtr<IDeviceProxy> m_proxy;
};

// Gives each failed step once, however often it was repeated: if connecting fails twice and then
// works, the result is just "connect", and the live step comes next.
Texts Scenario::Run()
{
    const std::pair<std::string, bool (Scenario::*)()> steps[] = {
        {"connect", &Scenario::Connect},         {"live", &Scenario::WatchLive},
        {"event search", &Scenario::FindEvents}, {"smart search", &Scenario::FindMotion},
        {"log search", &Scenario::ReadLog},      {"replay", &Scenario::Replay},
        {"estimation", &Scenario::Estimate},     {"export", &Scenario::Export},
        {"disconnect", &Scenario::Disconnect}};

    Texts failed;
    for (const auto& [name, step] : steps) {
        try {
            if ((this->*step)())
                continue;
            failed.push_back(name);
            // The limit is looked at only after another failure, so a repetition that succeeds
            // late still counts.
            for (const Deadline limit(kStepLimit); !(this->*step)();) {
                Require(!limit.HasPassed(), "it never works again");
                PumpFor(kPauseBeforeRetry);
            }
        } catch (const std::exception& error) {
            // Names the step in the complaint, as in "replay: it did not end".
            throw std::runtime_error(name + ": " + error.what());
        }
    }
    return failed;
}

bool Scenario::Connect()
{
    ConnectResultEnum result = creUndefined;
    const Deadline limit(kStepLimit);
    m_proxy = Get(Create<IOpenDeviceConnect>(L"QOR.Morvane.DeviceProxy"), &IOpenDeviceConnect::Connect,
                  ToBstr(m_recorder.Url()).Get(), 0, &result);
    // The call blocks until it has an outcome, so its duration can be judged only afterwards.
    Require(!limit.HasPassed(), "it took too long");
    // The result code and the returned object must agree: a proxy with a failure code, or none
    // with a success code, is an error and not a reported failure.
    RequireEqual(result, m_proxy ? creInitialized : creConnectionFailure);
    if (m_proxy)
        RequireDevice();
    return static_cast<bool>(m_proxy);
}

void Scenario::RequireDevice() const
{
    // The expected values are read from the recorder's current settings.
    const auto settings = m_recorder.Current();
    const auto info = Get(m_proxy, &IDeviceProxy::get_Info);
    RequireEqual(Get(info, &IDeviceInfo::get_Name), settings->name);
    RequireEqual(Get(info, &IDeviceInfo::get_Description), settings->model);
    if (!m_allowance.firmware)
        RequireEqual(Get(info, &IDeviceInfo4::get_SoftwareVersion), "V1.4.2");

    Texts titles;
    for (const auto& input : Items(Get(m_proxy, &IDeviceProxy::get_VideoInputs)))
        titles.push_back(Get(input, &IVideoInput::get_Name));
    RequireEqual(titles, settings->titles);
    RequireEqual(std::ssize(Items(Get(m_proxy, &IDeviceProxy::get_AudioInputs))), settings->audioInputs);
    RequireEqual(std::ssize(Items(Get(m_proxy, &IDeviceProxy::get_Relays))), settings->relays);
}

// A stream that breaks comes back by itself; only a silent one is for the host to give up.
bool Scenario::AwaitFrames(const std::function<bool()>& haveCome) const
{
    // Only with an allowance for silence can this return false, after five seconds, which makes
    // Run repeat the step. Otherwise a stream that stays away throws in Await.
    if (m_allowance.silence)
        return PumpIdlyUntil(haveCome, kSilenceLimit);
    Await(haveCome);
    return true;
}

bool Scenario::WatchLive()
{
    struct Inbox {
        std::mutex mutex;
        std::vector<ComPtr<IStreamItem>> items;
    };
    // The listener shares ownership of the inbox, so a late call cannot reach one that is gone.
    const auto inbox = std::make_shared<Inbox>();
    const auto input = Items(Get(m_proxy, &IDeviceProxy::get_VideoInputs)).at(0);
    const auto stream = LiveStreamOf(SourceOf(Get(input, &IVideoInput::get_Stream)));
    const Connection connection = ListenToItems(stream, [inbox](IUnknown&, IStreamItem& item) {
        const std::lock_guard lock(inbox->mutex);
        inbox->items.emplace_back(&item);
    });

    std::vector<Frame> frames;
    com::Check(stream->StartStreaming());
    const bool haveCome = AwaitFrames([&] {
        // The listener may add items while this thread collects them. The exchange leaves an empty
        // list, so no item is taken twice.
        const std::lock_guard lock(inbox->mutex);
        for (const auto& item : std::exchange(inbox->items, {}))
            frames.push_back(FrameOf(*item));
        return frames.size() >= kLiveFrames;
    });
    // Stops the stream before the check below can throw, and also when the wait was given up.
    com::Check(stream->StopStreaming());
    // Even the few frames of a failed attempt must be right.
    RequireDecodable(frames);
    return haveCome;
}

// Returns false if the search cannot start or ends incomplete. Once it claims to be complete,
// wrong results throw.
bool Scenario::Find(SearchTypeEnum type, const std::vector<long>& tracks, const Texts& expected, size_t mayLack) const
{
    Search search(Get(m_proxy, &IDeviceProxy::get_MediaDatabase), type, tracks);
    com::Check(search->AddEventFilter(eteMotion));
    if (FAILED(search->Start(0)))
        return false;
    // Progress reaches 100 for a failed search too; the completeness read afterwards tells the two
    // apart.
    Await([&] {
        return std::ranges::any_of(search.events.TakeAll(SearchSessionEvents::Progress),
                                   [](auto& e) { return e.Integer(0) == 100; });
    });

    VARIANT_BOOL isComplete = VARIANT_FALSE;
    if (FAILED(search->get_IsComplete(&isComplete)) || !isComplete)
        return false;
    const Texts results = search.Results();
    // The smaller size keeps the unsigned difference from wrapping when there are too many
    // results.
    const size_t lacking = expected.size() - std::min(results.size(), expected.size());
    // Six expected, five found and one allowed to lack: the first five are compared. With four
    // found, two are lacking, so the comparison is with all six and throws, as it does with seven
    // found.
    RequireEqual(results, lacking <= mayLack ? Texts(expected.begin(), expected.end() - lacking) : expected);
    return true;
}

bool Scenario::FindEvents()
{
    const std::string motion = ":10-20 " + std::to_string(eteMotion);
    return Find(steEvent, {0, 1}, {'0' + motion, '1' + motion});
}

// A failed level that a lower one makes good does not fail the run, but its files are missing.
bool Scenario::FindMotion()
{
    constexpr size_t kLevels = 6;
    // The six entries are equal, so it does not matter which of them is missing.
    return Find(steVca, {0}, Texts(kLevels, "0:10-20 " + std::to_string(eteMotion)), 1);
}

// The host's event has no room for an outcome, so a failed search shows only in the entries that it lacks: it gives
// those that came whole, which are the first.
bool Scenario::ReadLog()
{
    const std::vector<int64_t> all = {1, 2, 3};
    std::vector<int64_t> numbers;
    bool hasEnded = false;
    // Listens before the request, so that no entry is missed. The listener refers to the two
    // variables above, which are declared first and therefore outlive the connection.
    const Connection connection = Listen<_IVelmoraEvents>(m_proxy, [&](const Event& item) {
        // The event that marks the end is not itself counted as an entry.
        hasEnded = item.Integer(4) != 0;
        if (!hasEnded)
            numbers.push_back(item.Integer(2));
    });
    if (FAILED(m_proxy.As<IVelmoraControl>()->GetEventLogList(At(0), At(120))))
        return false;
    Await([&] { return hasEnded; });
    // Entries must be the first of the list without a gap: {1, 2} passes and is then reported as a
    // failure, whereas {1, 3} is compared with {1, 2} and throws.
    RequireEqual(numbers, std::vector(all.begin(), all.begin() + std::min(numbers.size(), all.size())));
    return numbers.size() == all.size();
}

void Scenario::RequireRecording(const std::vector<Frame>& frames) const
{
    RequireDecodable(frames, m_allowance.damage ? 1 : 0);
    // Finds any frame that is not later than the one before it, so a step back in time is refused
    // like a repetition.
    Require(std::ranges::adjacent_find(frames, std::greater_equal(), &Frame::time) == frames.end(), "a frame repeats");

    // Frames outside the window are permitted but do not make up for missing ones.
    const auto isInWindow = [](const Frame& frame) { return frame.time >= kSweepStart && frame.time < kSweepEnd; };
    const size_t missing = kRecordedFrames - std::ranges::count_if(frames, isInWindow);
    // With an allowance for a group, 25 missing frames pass and 26 do not. With one for a channel,
    // any number may be missing.
    Require(missing <= (m_allowance.group ? kGroupFrames : 0) || m_allowance.channel,
            std::to_string(missing) + " frames are missing");
}

bool Scenario::Replay()
{
    // The recorder keeps this setting for the steps that follow.
    m_recorder.Change([](sim::Settings& settings) { settings.paced = false; });
    const auto stream = ReplayStreamOf(Get(OpenSession(m_proxy, 0), &IMediaSession::GetVideoStream));
    StartReplay(*stream);
    Seek(*stream, 1, sim::OleDate(kSweepStart));

    std::vector<Frame> frames;
    const bool haveCome = AwaitFrames([&] {
        for (const auto& item : Pull(*stream).items) {
            if (Get(item, &IStreamItem::get_CodingType) == CODING_H264)
                frames.push_back(FrameOf(*item));
        }
        // A frame at or after the end shows that the stream has passed the whole window;
        // RequireRecording does not count it.
        return !frames.empty() && frames.back().time >= kSweepEnd;
    });
    com::Check(stream->StopStreaming());
    if (haveCome)
        RequireRecording(frames);
    return haveCome;
}

// Estimate and Export set up the same export here, and each attempt gets a new writer, free of the
// state of a failed one.
ComPtr<IArchiveWriter> Scenario::MakeWriter() const
{
    auto writer = Get(m_proxy, &IVelmoraControl::GetArchiveWriter);
    com::Check(writer->put_Mode(awmPlayback));
    com::Check(writer->put_StartTime(sim::OleDate(kSweepStart)));
    com::Check(writer->put_EndTime(sim::OleDate(kSweepEnd)));
    com::Check(writer->put_Filename(com::Bstr(m_file.native()).Get()));
    com::Check(writer->AddTrack(0));
    com::Check(writer->AddTrack(1));
    return writer;
}

// Waits for the progress of 100.
bool Completes(const ComPtr<IArchiveWriter>& writer, EventLog& events, DISPID progress)
{
    Await([&] { return std::ranges::any_of(events.TakeAll(progress), [](auto& e) { return e.Integer(1) == 100; }); });
    // The progress of 100 says only that the work has ended; the status says how. Any status other
    // than these three throws.
    const ArchiveWriterStatusEnum status = Get(writer, &IArchiveWriter::get_Status);
    Require(status == awsCompleted || status == awsFailure || status == awsConnectionLost, "it ended with no outcome");
    return status == awsCompleted;
}

bool Scenario::Estimate()
{
    constexpr int64_t kBytes = 2 * 20 * 1024;
    const auto writer = MakeWriter();
    // Created before the start, so that early events are not lost.
    EventLog events(writer, __uuidof(_IArchiveWriterEvents));
    if (FAILED(writer->StartSizeEstimation()) || !Completes(writer, events, ArchiveWriterEvents::EstimationProgress))
        return false;
    // The estimate must match to the byte: 40960.
    RequireEqual(events.Take(ArchiveWriterEvents::SizeEstimation).Integer(1), kBytes);
    return true;
}

bool Scenario::Export()
{
    const auto writer = MakeWriter();
    EventLog events(writer, __uuidof(_IArchiveWriterEvents));
    if (FAILED(writer->StartRecording()) || !Completes(writer, events, ArchiveWriterEvents::RecordingProgress)) {
        // A failed export must clean up after itself before Run tries again.
        Require(!exists(m_file), "it failed and left a file");
        return false;
    }

    size_t wholeTracks = 0;
    for (const auto& [channel, track] : Unpack(m_file, m_allowance.damage)) {
        std::vector<Frame> frames;
        for (const ExportedFrame& frame : track.frames)
            frames.push_back({frame.time, frame.annexB});
        // A track that is not whole must still keep the rules for its frames.
        RequireRecording(frames);
        // Whole means 50 frames and 50 * 640 = 32000 bytes of sound.
        wholeTracks += frames.size() == kRecordedFrames && track.pcm.size() == kRecordedFrames * kPcmPerFrame;
    }
    // One lost group or channel may spoil one of the two tracks, but never both.
    Require(wholeTracks >= (m_allowance.group || m_allowance.channel ? 1 : 2), "a track is not whole");
    return true;
}

// The status channel works by itself; the wait makes its exchanges part of every run.
bool Scenario::Disconnect()
{
    Await([&] { return !m_recorder.Requests("attach").empty() && !m_recorder.Requests("global.keepAlive").empty(); });
    com::Check(m_proxy->Disconnect());
    // Gives up the last reference held here before waiting for the recorder to see every session
    // and connection closed. This step returns true or throws, so Run never repeats it with the
    // null proxy.
    m_proxy.Reset();
    Await([&] { return m_recorder.Sessions().empty() && m_recorder.OpenConnections() == 0; });
    return true;
}

}  // namespace

bool PumpIdlyUntil(const std::function<bool()>& isMet, std::chrono::milliseconds timeout)
{
    constexpr DWORD kPeriod = 50;
    // The wait stands in the loop's last expression, so the first check comes at once. A message
    // ends it early; a condition that another thread fulfils without one is noticed after about 50
    // ms.
    for (const Deadline deadline(timeout);; MsgWaitForMultipleObjects(0, nullptr, FALSE, kPeriod, QS_ALLINPUT)) {
        // The queue must be emptied before each wait, which wakes only for input that is new since
        // the queue was last looked at.
        PumpPending();
        // Checked before the deadline, so that even a timeout of zero gives the condition one
        // chance.
        if (isMet())
            return true;
        if (deadline.HasPassed())
            return false;
    }
}

Texts RunScenario(sim::Recorder& recorder, const Allowance& allowance)
{
    return Scenario(recorder, allowance).Run();
}

}  // namespace tarsk::test
