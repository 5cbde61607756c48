/*
 * Plays a host that keeps no order: it draws weighted random actions and runs them on objects in
 * shared slots, also from inside the plug-in's events. Act and React both lead to Perform, which
 * draws the action, watches its duration and sorts expected errors from others. Actions that open
 * something bundle the object with its event sinks and store it through Keep; the others fetch it
 * through Find and give up when the slot is empty. LetGo empties the slots for good, and from then
 * on Perform and Keep add nothing.
 */
#include "system/UnrulyHost.h"
#include "foundation/domain/EventIds.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

#include "client/Media.h"
#include "client/Playback.h"
#include "recorder/Settings.h"

namespace tarsk::test {
namespace {

using namespace client;

constexpr int64_t kDone = 100;
constexpr int kChannels = 4, kRecordedSeconds = 120;

// The slot of an action is empty.
struct NothingThere {};

DATE At(int seconds)
{
    return sim::OleDate(sim::kRecordingsStart + std::chrono::seconds(seconds));
}

// An empty collection counts like an empty slot: the exception ends the action quietly in Perform.
template <class Collection>
auto AnyOf(const ComPtr<Collection>& collection, Dice& dice)
{
    const auto items = Items(collection);
    if (items.empty())
        throw NothingThere();
    return items[dice.Below(static_cast<int>(items.size()))];
}

// A payload in memory that has been freed, and so filled, is not a chain of NAL units.
void CheckVideo(IStreamItem& item)
{
    std::ostringstream video;
    EXPECT_NO_THROW(WriteAnnexB(video, PayloadOf(item)));
}

}  // namespace

// Name, weight and method. The weights need no fixed sum, as Perform adds them up: now they make
// 96, so Pull gets 40 draws of 96.
const UnrulyHost::Action UnrulyHost::kActions[] = {
    {"Connect", 8, &UnrulyHost::Connect},
    {"EndDevice", 2, &UnrulyHost::EndDevice},
    {"Command", 4, &UnrulyHost::Command},
    {"OpenLive", 4, &UnrulyHost::OpenLive},
    {"SwitchLive", 4, &UnrulyHost::SwitchLive},
    {"OpenReplay", 3, &UnrulyHost::OpenReplay},
    {"SwitchReplay", 3, &UnrulyHost::SwitchReplay},
    {"Seek", 6, &UnrulyHost::Seek},
    {"Pull", 40, &UnrulyHost::Pull},
    {"OpenSearch", 5, &UnrulyHost::OpenSearch},
    {"SwitchSearch", 5, &UnrulyHost::SwitchSearch},
    {"ListLog", 2, &UnrulyHost::ListLog},
    {"OpenExport", 3, &UnrulyHost::OpenExport},
    {"SwitchExport", 2, &UnrulyHost::SwitchExport},
    {"Release", 5, &UnrulyHost::Release},
};

UnrulyHost::UnrulyHost(std::vector<std::string> urls, std::filesystem::path exportFolder, uint32_t seed,
                       Watchdog& watchdog, Work& work)
    : m_urls(std::move(urls)), m_exportFolder(std::move(exportFolder)), m_watchdog(watchdog), m_work(work),
      m_nextSeed(seed), m_controllers{MakeController(), MakeController()}
{
}

void UnrulyHost::Act(Dice& dice)
{
    Perform({dice, dice.Below(kSlots)}, "");
}

// The contents are moved out under the lock but destroyed after it is released, for their release
// calls into the plug-in, and an event may want the lock. The flag is set under the same lock, so
// an action that reaches Keep later drops its object instead of storing it.
void UnrulyHost::LetGo()
{
    const Watchdog::Task task(m_watchdog, "LetGo", Watchdog::Kind::Call);
    const auto dropped = [this] {
        CScopedLock lock(m_lock);
        m_hasLetGo = true;
        return std::tuple(std::move(m_devices), std::move(m_liveStreams), std::move(m_replayStreams),
                          std::move(m_searches), std::move(m_writers));
    }();
}

void UnrulyHost::Perform(Turn turn, const char* where)
{
    // Only a short cut: an action already past this point may still meet LetGo, so Keep looks at
    // the flag again under the lock.
    if (m_hasLetGo)
        return;
    const int total =
        std::transform_reduce(std::begin(kActions), std::end(kActions), 0, std::plus(), std::mem_fn(&Action::weight));
    const Action* action = kActions;
    // Walks the table and takes off each weight that is passed. A draw of 9 passes Connect (8),
    // leaves 1, and stops at EndDevice (2).
    for (int draw = turn.dice.Below(total); draw >= action->weight; ++action)
        draw -= action->weight;

    const Watchdog::Task task(m_watchdog, action->name + (" in slot " + std::to_string(turn.slot)) + where,
                              Watchdog::Kind::Call);
    try {
        (this->*action->run)(turn);
        // Reached only when nothing was thrown, so actions that met an empty slot or an error are
        // not counted.
        ++m_work.actions;
    } catch (const NothingThere&) {
    } catch (const com::Error& error) {
        // A call may come out of order, find its device without a connection or rights yet, or meet the Shutdown.
        const HRESULT result = error.Result();
        EXPECT_TRUE(result == E_UNEXPECTED || result == E_FAIL || result == E_ACCESSDENIED || m_hasLetGo)
            << action->name << where << ": " << error.what();
    }
}

// Mostly on the slot of the event's own source. Each action brings about events, so only some events may bring one.
void UnrulyHost::React(int slot, int rarity, const char* where, std::atomic<size_t>& count)
{
    // Each event gets dice of its own, since events may come on several threads at once and dice
    // cannot be shared among them.
    Dice dice(m_nextSeed++);
    if (!dice.OneIn(rarity))
        return;
    ++count;
    Perform({dice, dice.OneIn(4) ? dice.Below(kSlots) : slot}, where);
}

template <class Events, class Source>
Connection UnrulyHost::Listen(const ComPtr<Source>& source, int slot, std::function<void(const Event&)> note)
{
    // The note comes first, so the event is counted before a reaction can release its source. The
    // handler holds a plain pointer to this host, which must outlive the connection.
    return client::Listen<Events>(source, [this, slot, note](const Event& event) {
        if (note)
            note(event);
        React(slot, 3, ", in an event", m_work.actionsInEvents);
    });
}

template <class Interface, size_t Count>
ComPtr<Interface> UnrulyHost::Find(const Slots<Interface, Count>& slots, Turn turn)
{
    // The lock covers the lookup only. The caller gets a reference of its own, so the object lives
    // on through the call even if another thread empties the slot meanwhile. A slot may hold
    // nothing at all, or a bundle without an object, as Keep leaves it when called without one.
    CScopedLock lock(m_lock);
    const auto& held = slots[turn.slot % Count];
    if (!held || !held->object)
        throw NothingThere();
    return held->object;
}

template <class Interface, size_t Count>
void UnrulyHost::Keep(Slots<Interface, Count>& slots, Turn turn, Held<Interface> held)
{
    // Declared before the lock and so destroyed after it: what was in the slot, or the new bundle
    // once LetGo has run, is released without the lock held. Swapping these two lines would call
    // into the plug-in under the lock.
    auto other = std::make_shared<const Held<Interface>>(std::move(held));
    CScopedLock lock(m_lock);
    if (!m_hasLetGo)
        other.swap(slots[turn.slot % Count]);
}

// The proxy is in its slot before it connects, so other threads get at it meanwhile.
void UnrulyHost::Connect(Turn turn)
{
    try {
        // A device is replaced only when its slot is empty or its connection has ended; otherwise
        // the turn does nothing.
        if (Get(Find(m_devices, turn), &IDeviceProxy::get_ConnectionState) != creConnectionTerminated)
            return;
    } catch (const NothingThere&) {
    }

    Held<IDeviceProxy> held{Create<IDeviceProxy>(L"QOR.Morvane.DeviceProxy")};
    const auto connector = held.object.As<IOpenDeviceConnect>();
    // The sinks are in place before Connect is called, so events raised while connecting are seen
    // too.
    held.sinks.push_back(Listen<_IVelmoraEvents>(connector, turn.slot));
    held.sinks.push_back(Listen<_IDeviceProxyEvents>(connector, turn.slot, [this](const Event& event) {
        m_work.reconnects +=
            event.id == DeviceProxyEvents::ConnectionStateChanged && event.Integer(1) == creInitialized;
    }));
    Keep(m_devices, turn, std::move(held));

    ConnectResultEnum result = creUndefined;
    // A device slot keeps to one recorder through all its reconnections; slots beyond the last URL
    // begin again at the first. The list must not be empty.
    const std::string& url = m_urls[turn.slot % kDevices % m_urls.size()];
    Get(connector, &IOpenDeviceConnect::Connect, ToBstr(url).Get(), 0, &result);
    if (result == creInitialized) {
        ++m_work.connects;
        m_work.secureConnects += url.starts_with("https");
    }
}

// The first device hardly lives a second; the last lives long enough to find a restarted recorder again.
void UnrulyHost::EndDevice(Turn turn)
{
    // A second draw on top of the table's weight: the first device ends at every such turn, the
    // fourth at one in 64.
    if (!turn.dice.OneIn(std::array{1, 4, 16, 64}[turn.slot % kDevices]))
        return;
    // Half of the time the device is disconnected but stays in its slot, where other actions still
    // find it; otherwise it is dropped without a Disconnect.
    if (turn.dice.OneIn(2))
        com::Check(Find(m_devices, turn)->Disconnect());
    else
        Keep(m_devices, turn);
}

void UnrulyHost::Command(Turn turn)
{
    const auto proxy = Find(m_devices, turn);
    // Drawn before the choice, so even the relay and the track commands need a device that lists a
    // video input.
    const auto input = AnyOf(Get(proxy, &IDeviceProxy::get_VideoInputs), turn.dice);
    switch (turn.dice.Below(3)) {
    case 0: com::Check(Get(input, &IVideoInput::get_CameraController)->GotoPreset(1)); break;
    case 1:
        com::Check(
            AnyOf(Get(proxy, &IDeviceProxy::get_Relays), turn.dice)->SetState(com::ToVariantBool(turn.dice.OneIn(2))));
        break;
    default:
        Get(Get(proxy, &IDeviceProxy::get_MediaDatabase), &IMediaDatabase::ProtectTrack, turn.dice.Below(kChannels),
            MakeTime(At(0)).Get(), MakeTime(At(10)).Get(), 0);
    }
}

void UnrulyHost::OpenLive(Turn turn)
{
    const auto proxy = Find(m_devices, turn);
    const bool isAudio = turn.dice.OneIn(5);
    // The second draw is made only for video inputs, so of 100 streams about 20 carry sound, 20
    // metadata and 60 pictures.
    const ULONG index = !isAudio && turn.dice.OneIn(4) ? kLiveMetadata : kLiveMedia;

    Held<IOpenLiveStream2> held;
    ComPtr<IDataStream> source;
    if (isAudio) {
        source = SourceOf(Get(AnyOf(Get(proxy, &IDeviceProxy::get_AudioInputs), turn.dice), &IAudioInput::get_Stream));
    } else {
        const auto input = AnyOf(Get(proxy, &IDeviceProxy::get_VideoInputs), turn.dice);
        held.sinks.push_back(Listen<_IVideoInputEvents>(input, turn.slot));
        source = SourceOf(Get(input, &IVideoInput::get_Stream));
        com::Check(source->put_Encoder(turn.dice.Below(3)));
    }
    held.sinks.push_back(Listen<_IDataStreamEvents>(source, turn.slot));

    const auto stream = held.object = LiveStreamOf(source, index);
    const bool isVideo = !isAudio && index == kLiveMedia;
    // The sink is added before the start so that it sees the first item. It copies the slot's
    // number, because the turn ends long before the stream does.
    held.sinks.push_back(ListenToItems(stream, [this, isVideo, slot = turn.slot](IUnknown&, IStreamItem& item) {
        ++m_work.liveItems;
        // The reaction goes before the check on purpose: it may stop or release this very stream,
        // and the item's payload must still be whole afterwards.
        React(slot, 10, ", in NewItemsArrived", m_work.actionsOnReaders);
        if (isVideo)
            CheckVideo(item);
    }));
    // Starts are counted, so most need their stop for a stream ever to end.
    com::Check(stream->StartStreaming());
    // Set only after a start that succeeded, so a failed one gets no stop. It holds a bare pointer
    // and relies on the object in the same bundle to keep the stream alive.
    if (!turn.dice.OneIn(10))
        held.farewell.reset(stream.Get(), std::mem_fn(&IOpenLiveStream2::StopStreaming));
    Keep(m_liveStreams, turn, std::move(held));
}

void UnrulyHost::SwitchLive(Turn turn)
{
    const auto stream = Find(m_liveStreams, turn);
    com::Check(stream->StopStreaming());
    // One time in ten the start is left out, and the stream's count of starts ends one lower than
    // before.
    if (!turn.dice.OneIn(10))
        com::Check(stream->StartStreaming());
}

void UnrulyHost::OpenReplay(Turn turn)
{
    // All sessions share two controllers, so streams of different devices and slots come under the
    // same one.
    const auto session =
        OpenSession(Find(m_devices, turn), turn.dice.Below(kChannels), m_controllers[turn.dice.Below(2)]);
    const bool isAudio = turn.dice.OneIn(6);
    const auto source = Get(session, isAudio ? &IMediaSession::GetAudioStream : &IMediaSession::GetVideoStream);

    Held<IOpenReplayStream> held;
    held.sinks.push_back(Listen<_IDataStreamEvents>(source, turn.slot));
    // A second stream of the session, which is linked to the first, goes to another slot of the same device.
    if (!isAudio && turn.dice.OneIn(3)) {
        // Metadata stands twice in the list and so is drawn two times in three.
        const auto linked = ReplayStreamOf(source, turn.dice.OneOf({kReplayMetadata, kReplayMetadata, kReplayVcd}));
        Keep(m_replayStreams, {turn.dice, turn.slot + kDevices}, {linked});
        StartReplay(*linked);
    }
    const auto stream = held.object = ReplayStreamOf(source);
    // Stored before it starts, so other threads may pull from it, stop it or replace it while it
    // is starting.
    Keep(m_replayStreams, turn, std::move(held));
    StartReplay(*stream);
    // Looks the slot up again, so it may seek in a stream that another thread has put there, or
    // find none and end the action.
    Seek(turn);
}

void UnrulyHost::SwitchReplay(Turn turn)
{
    const auto stream = Find(m_replayStreams, turn);
    if (turn.dice.OneIn(2))
        com::Check(stream->StopStreaming());
    else
        StartReplay(*stream, turn.dice.OneOf({pmeComplete, pmeScratching, pmeExport}));
}

void UnrulyHost::Seek(Turn turn)
{
    // Each seek has its own number, from the counter that also names the export files. Positions
    // go from 0 to 129 s, so some lie past the 120 recorded seconds.
    client::Seek(*Find(m_replayStreams, turn), m_nextId++, At(turn.dice.Below(kRecordedSeconds + 10)),
                 turn.dice.OneOf<long>({100, 100, 400, 1600, 50, 1, -100, -800}));
}

void UnrulyHost::Pull(Turn turn)
{
    for (const auto& item : client::Pull(*Find(m_replayStreams, turn), 1 + turn.dice.Below(40)).items)
        m_work.replayedItems += !PayloadOf(*item).empty();
}

void UnrulyHost::OpenSearch(Turn turn)
{
    const SearchTypeEnum type =
        turn.dice.OneOf({steTimeline, steContinuousTimeline, steEvent, steTrack, steVca, steVcaConfig, steDataSize});
    const auto database = Get(Find(m_devices, turn), &IDeviceProxy::get_MediaDatabase);
    const auto search = Get(database, &IMediaDatabase::CreateSearchSession, type);

    Held<ISearchSession> held{search};
    held.sinks.push_back(Listen<_IMediaDatabaseEvents>(database, turn.slot));
    held.sinks.push_back(
        Listen<_ISearchSessionEvents>(search, turn.slot, std::bind_front(&UnrulyHost::OnSearchEvent, this)));
    // Stored before the filters are set, so another thread may start or stop the search while it
    // is half prepared.
    Keep(m_searches, turn, std::move(held));

    // Not every kind of search takes every filter.
    search->put_StartTimeFilter(MakeTime(At(0)).Get());
    // The end lies 1 to 120 s after the start, so the span is never empty.
    search->put_EndTimeFilter(MakeTime(At(1 + turn.dice.Below(kRecordedSeconds))).Get());
    search->put_TimelineGranularity(10);
    search->AddIdentifierFilter(turn.dice.Below(kChannels));
    // Copies the last configuration that a search brought, which is empty until one has. The lock
    // is released when the lambda returns, before the plug-in is called.
    search->put_VcaConfigDataFilter([this] {
        CScopedLock lock(m_lock);
        return m_vcaConfig;
    }()
                                        .Get());
    com::Check(search->Start(0));
}

void UnrulyHost::OnSearchEvent(const Event& event)
{
    if (event.id == SearchSessionEvents::Progress) {
        // Counts a search only when the progress is full and the search itself says that it is
        // complete; it is not asked at lesser progress.
        m_work.completedSearches +=
            event.Integer(0) == kDone && Get(event.Object<ISearchSession>(1), &ISearchSession::get_IsComplete);
        return;
    }
    ++m_work.searchResults;
    if (event.id == SearchSessionEvents::VcaConfig) {
        auto config = Get(event.Object<IVcaConfigSearchResult>(1), &IVcaConfigSearchResult::get_Configuration);
        CScopedLock lock(m_lock);
        // The old configuration leaves by the swap and is released after the lock, as it was
        // declared before it.
        std::swap(m_vcaConfig, config);
    }
}

void UnrulyHost::SwitchSearch(Turn turn)
{
    const auto search = Find(m_searches, turn);
    // Two separate draws: a quarter of the turns each do nothing, start, stop, or start and stop
    // at once. A failed start skips the stop.
    if (turn.dice.OneIn(2))
        com::Check(search->Start(turn.dice.OneOf<long>({0, 1, 10, 100})));
    if (turn.dice.OneIn(2))
        com::Check(search->Stop());
}

void UnrulyHost::ListLog(Turn turn)
{
    const auto control = Find(m_devices, turn).As<IVelmoraControl>();
    switch (turn.dice.Below(3)) {
    case 0: com::Check(control->GetEventLogList(At(0), At(kRecordedSeconds))); break;
    case 1: com::Check(control->GetContinuousEventLogList(At(0), At(kRecordedSeconds))); break;
    // The abort needs no list under way; it may come before one was asked for or after it has
    // ended.
    default: com::Check(control->AbortEventLogList());
    }
}

void UnrulyHost::OpenExport(Turn turn)
{
    const auto writer = Get(Find(m_devices, turn), &IVelmoraControl::GetArchiveWriter);
    const int start = turn.dice.Below(kRecordedSeconds);
    com::Check(writer->put_Mode(awmPlayback));
    com::Check(writer->put_StartTime(At(start)));
    // Exports last 1 to 10 s. One that starts at 119 s may end at 129 s, beyond what is recorded.
    com::Check(writer->put_EndTime(At(start + 1 + turn.dice.Below(10))));
    com::Check(writer->put_MaxFileSize(turn.dice.OneOf<long>({0, 50'000})));
    com::Check(writer->put_Filename(com::Bstr((m_exportFolder / std::to_string(m_nextId++)).native()).Get()));
    // The channels are drawn separately, so one export in four with two tracks names the same
    // channel twice.
    for (int tracks = 1 + turn.dice.Below(2); tracks > 0; --tracks)
        com::Check(writer->AddTrack(turn.dice.Below(kChannels)));

    Held<IArchiveWriter> held{writer};
    held.sinks.push_back(Listen<_IArchiveWriterEvents>(writer, turn.slot, [this](const Event& event) {
        // Here the progress is the second argument, while a search gives it as the first.
        if (event.id != MediaDatabaseEvents::Progress || event.Integer(1) != kDone)
            return;
        const auto source = event.Object<IArchiveWriter>(0);
        const ArchiveWriterStatusEnum status = Get(source, &IArchiveWriter::get_Status);
        // Status alone is not enough: the file must exist. Joining the paths works whether the
        // writer gives back a bare name or a full path, since a full one replaces the folder.
        m_work.completedExports +=
            status == awsCompleted && exists(m_exportFolder / Get(source, &IArchiveWriter::get_Filename));
        m_work.cancelledExports += status == awsCancelled;
    }));
    Keep(m_writers, turn, std::move(held));
    // The writer is already in its slot, so a cancel from another thread can come before this
    // start.
    com::Check(turn.dice.OneIn(4) ? writer->StartSizeEstimation() : writer->StartRecording());
}

void UnrulyHost::SwitchExport(Turn turn)
{
    const auto writer = Find(m_writers, turn);
    // May start a recording on a writer that is still estimating or has already finished.
    com::Check(turn.dice.OneIn(4) ? writer->StartRecording() : writer->Cancel());
}

void UnrulyHost::Release(Turn turn)
{
    // Devices are left out, as EndDevice ends them at its own rates. Storing an empty bundle
    // destroys the old one, which also stops a live stream that has a farewell.
    switch (turn.dice.Below(4)) {
    case 0: return Keep(m_liveStreams, turn);
    case 1: return Keep(m_replayStreams, turn);
    case 2: return Keep(m_searches, turn);
    default: return Keep(m_writers, turn);
    }
}

}  // namespace tarsk::test
