/*
 * Plays streams against a simulated recorder and checks which items, gaps, requests and log lines
 * result. A Player wraps one started stream, moves it under a new transaction id and takes only
 * the items of its latest move. Streams opened through the fixture share its current playback
 * controller, so they can be served together. A typical test sets up the recorder's settings or
 * faults, opens the Players, moves all of them, sets off the requests with Complete or a first
 * Take, and then compares frame numbers and what the recorder was asked. Settings and faults have
 * to be in place before the request that they should affect.
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "client/Media.h"
#include "client/Playback.h"
#include "foundation/domain/EventIds.h"
#include "host/FrameMetadata.h"
#include "support/RecorderTest.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Frames go by their number from the start of the recordings; every 25th is a key frame.
// Recorded are the frames 0 to 499, 750 to 999 and 1500 to 2999.
sim::Time TimeOf(int number)
{
    // At 25 frames a second, frame 475 lies 19 seconds and frame 1500 one minute after the start.
    return sim::kRecordingsStart + number * sim::kFramePeriod;
}

DATE DateOf(int number)
{
    return sim::OleDate(TimeOf(number));
}

std::vector<int> Numbers(int first, int count)
{
    std::vector<int> numbers(count);
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

struct Taken {
    DATE Time() const { return Get(item, &IStreamItem::get_DeviceTime); }
    // A date is a fraction of a day in floating point, so the product is only near a whole number
    // and must be rounded, not cut off.
    int Number() const { return static_cast<int>(std::lround((Time() - DateOf(0)) * 86'400 * 25)); }

    // "25", or "[500" and "750]" for the ends of a gap; a fast item has a '>' behind it.
    std::string Text() const
    {
        const GUID coding = Get(item, &IStreamItem::get_CodingType);
        // An open end has an infinite time, which has no frame number, so it is printed as "inf"
        // or "-inf" instead.
        const std::string time = std::isinf(Time()) ? std::to_string(Time()) : std::to_string(Number());
        return (coding == CODING_GapStart ? "[" : "") + time + (coding == CODING_GapEnd ? "]" : "") +
               (flags == rfeFast ? ">" : "");
    }

    ComPtr<IStreamItem> item;
    long flags = 0;
    ULONGLONG transactionId = 0;
};

// A started stream.
class Player {
public:
    explicit Player(ComPtr<IOpenReplayStream> stream, PlaybackModeEnum mode = pmeComplete) : m_stream(std::move(stream))
    {
        // The constructor starts the stream, but it has no position until MoveTo.
        StartReplay(*m_stream, mode);
    }

    IOpenReplayStream& operator*() const { return *m_stream; }
    IOpenReplayStream* operator->() const { return m_stream.Get(); }

    void MoveTo(int number, long rate = kNormalRate) { MoveTo(TimeOf(number), rate); }
    // Each move takes the next transaction id, by which Take tells new items from old ones.
    // Changing only the rate through the stream keeps the id, so items queued before the change
    // still count as current.
    void MoveTo(sim::Time time, long rate) { Seek(*m_stream, ++m_transactionId, sim::OleDate(time), rate); }

    // Passes over the items from before the last move.
    Taken Take()
    {
        // Declared outside the lambda, since the last pull inside it is the result. Batches that
        // are empty or of an older move are overwritten by the next try.
        Batch batch;
        if (!PumpUntil([&] { return !(batch = Pull(*m_stream, 1)).items.empty() && IsCurrent(batch); }, 60s))
            throw std::runtime_error("no item came");
        return {batch.items.front(), batch.flags, batch.transactionId};
    }

    template <class Result>
    std::vector<Result> Take(size_t count, Result (Taken::*describe)() const)
    {
        std::vector<Result> results;
        while (results.size() < count)
            results.push_back((Take().*describe)());
        return results;
    }

    std::vector<int> TakeNumbers(size_t count) { return Take(count, &Taken::Number); }
    std::vector<std::string> TakeTexts(size_t count) { return Take(count, &Taken::Text); }

private:
    bool IsCurrent(const Batch& batch) const { return batch.transactionId == m_transactionId; }

    const ComPtr<IOpenReplayStream> m_stream;
    // Starts above 32 bits, so an id that is cut short somewhere would no longer match. All
    // Players count from the same value, so two that have moved equally often use the same id.
    ULONGLONG m_transactionId = 1ULL << 40;
};

class Replay : public RecorderTest {
protected:
    // Without pacing the recorder does not keep to real time, so tests can take hundreds of frames
    // quickly.
    Replay() : RecorderTest({.paced = false}) {}

    // Uses the controller that is current at the call. A test that replaces m_controller gets
    // later streams under the new one, while earlier streams stay with the old.
    ComPtr<IMediaSession> Session(long track) { return OpenSession(Proxy(), track, m_controller); }
    ComPtr<IDataStream> VideoSource(long track) { return Get(Session(track), &IMediaSession::GetVideoStream); }
    // Opens a new session on each call. Streams that should belong to one session, such as a video
    // and its metadata, have to come from a shared VideoSource.
    ComPtr<IOpenReplayStream> Video(long track) { return ReplayStreamOf(VideoSource(track)); }
    ComPtr<IOpenReplayStream> Audio(long track)
    {
        return ReplayStreamOf(Get(Session(track), &IMediaSession::GetAudioStream));
    }

    // Sets off what was asked of the streams, and takes nothing.
    static void Complete(const Player& video) { Pull(*video, 0); }

    // Counts from 1 and waits for the request; the first is normally the seek of the first move.
    sim::Request Control(size_t nth) const { return m_recorder.WaitForRequest("action=control", nth).value(); }

    ComPtr<IPlaybackController> m_controller = MakeController();
};

TEST_F(Replay, PlaysVideoMetadataAndAudioFromOneConnectionAcrossAGap)
{
    // The recorder's clock is one hour ahead, so frame 475, at 10:00:19 UTC, is asked for as
    // 11:00:19.
    m_recorder.Change([](sim::Settings& settings) { settings.timeZone = 1h; });
    const auto source = VideoSource(1);
    Player video(ReplayStreamOf(source)), metadata(ReplayStreamOf(source, kReplayMetadata)), audio(Audio(1));
    // All three move before anything is set off, so that one connection can serve them.
    for (Player* player : {&video, &metadata, &audio})
        player->MoveTo(475);
    Complete(video);

    // Metadata comes once for each key frame and is taken first, because video frames are held
    // back while their metadata waits. Taking it up to 750 frees the video up to there.
    EXPECT_THAT(metadata.TakeTexts(4), ElementsAre("475", "[500", "750]", "750"));
    EXPECT_EQ(Get(video.Take().item, &IStreamItem::get_Flags), sifKeyItem);
    EXPECT_EQ(video.TakeNumbers(24), Numbers(476, 24));
    EXPECT_THAT(video.TakeTexts(4), ElementsAre("[500", "750]", "750", "751"));
    // Audio gets no gap items: the 25 sounds of frames 475 to 499 are followed directly by 750.
    for (const int number : Numbers(475, 25))
        EXPECT_EQ(PayloadOf(*audio.Take().item), sim::SoundAt(TimeOf(number)));
    EXPECT_EQ(audio.Take().Text(), "750");

    const std::vector<sim::Request> opened = m_recorder.Requests("action=getStream");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_THAT(opened[0].path, HasSubstr("channel=1&subtype=0&startTime=2024-03-01%2011:00:19&"));
    EXPECT_EQ(opened[0].Header("Connection"), "Keep-Alive");
}

TEST_F(Replay, PlaysFastBackwardToTheStartOfTheRecordings)
{
    Player video(Video(0));
    // At this speed backward only key frames come, every 25th. The ends of a gap also come in
    // reverse, its later end first.
    video.MoveTo(775, -400);
    EXPECT_THAT(video.TakeTexts(5), ElementsAre("775>", "750>", "750]", "[500", "475>"));
    // The key frames 450 down to 25, which are 18.
    video.TakeNumbers(18);
    // Before the first frame lies a gap without a beginning, so its other end is minus infinity.
    EXPECT_THAT(video.TakeTexts(3), ElementsAre("0>", "0]", "[-inf"));
}

TEST_F(Replay, PausesAndChangesSpeedFromTheLastFrameTaken)
{
    m_recorder.Change([](sim::Settings& settings) { settings.qj = true; });
    Player video(Video(0));
    video.MoveTo(1500);
    EXPECT_EQ(Get(video.Take().item, &IStreamItem::get_Flags), sifKeyItem | sifMarked);
    // Frame 1552 is now the last one taken, and the seek times below are counted from it, not from
    // what was read ahead.
    EXPECT_EQ(video.TakeNumbers(52), Numbers(1501, 52));

    // A rate of 1 means paused.
    ASSERT_OK(video->put_PlaybackRate(1));
    Complete(video);
    EXPECT_EQ(Control(2).Parameter("cmd"), "pause");

    // Each frame from `first` on once, in order, whatever was read before the change; gives how many came before the
    // first fast one.
    const auto takeOn = [&](int first, int count) {
        const std::vector<std::string> texts = video.TakeTexts(count);
        // Frames queued before the change keep their normal flag, so the list may start with
        // normal items, but behind the first fast one all must be fast.
        const auto fast = std::ranges::find_if(texts, [](const std::string& text) { return text.ends_with('>'); });
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(texts[i], std::to_string(first + i) + (i < fast - texts.begin() ? "" : ">"));
        return fast - texts.begin();
    };
    ASSERT_OK(video->put_PlaybackRate(100));
    Complete(video);
    // Frame 1552 lies 62.08 seconds after the start, which gives 10:01:02.080.
    EXPECT_THAT(Control(3).path, HasSubstr("&seekTime=2024-03-01%2010:01:02.080&cmd=play&speed=1&"));
    // At normal rate no item is fast, so the count is that of all 100. The last one is 1652, or
    // 66.08 seconds, the seek time of the next change.
    EXPECT_EQ(takeOn(1553, 100), 100);

    ASSERT_OK(video->put_PlaybackRate(800));
    Complete(video);
    EXPECT_THAT(Control(4).path, HasSubstr("&seekTime=2024-03-01%2010:01:06.080&cmd=play&speed=8&"));
    // Less than 200 means that the fast frames began within this stretch; how many normal ones
    // precede them depends on what had been read.
    EXPECT_LT(takeOn(1653, 200), 200);
    // Pause and both speed changes went over the one open stream.
    EXPECT_EQ(m_recorder.Requests("action=getStream").size(), 1);
}

TEST_F(Replay, ItemsAreInSummerTimeFromItsFirstFrame)
{
    static constexpr sim::Time kChange =
        sim::Utc(2024, 3, 31, 2);  // by the simulator's rule, in a zone without an offset
    m_recorder.Change([](sim::Settings& settings) {
        settings.dst = true;
        // Replaces the usual recordings by five seconds around the change, so the frame numbers
        // used elsewhere do not apply here.
        settings.recordings = {sim::Recording{.channel = 0, .start = kChange - 2s, .end = kChange + 3s}};
    });
    const auto source = VideoSource(0);
    Player metadata(ReplayStreamOf(source, kReplayMetadata)), video(ReplayStreamOf(source));
    for (Player* player : {&video, &metadata})
        player->MoveTo(kChange - 1s, kNormalRate);
    Complete(video);

    std::vector<int32_t> offsets;
    // The metadata items are those of one second before the change, of the change itself and of
    // one second after it, hence offsets of 0, 3600 and 3600 seconds.
    for (int second = 0; second < 3; ++second) {
        const Taken item = metadata.Take();
        const std::string_view bytes = PayloadOf(*item.item);
        offsets.push_back(
            lumora::DecodeFrameMetadata({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})->timeOffset);
        // Takes the 25 frames of that second, so that the video queue does not fill up and hold
        // back the next metadata.
        video.TakeNumbers(25);
    }
    EXPECT_THAT(offsets, ElementsAre(0, 3600, 3600));
}

// A recorder that plays in real time has not reached the position when the pause comes, unless it waits for the frame.
TEST_F(Replay, ASeekWhilePausedShowsTheFrameThereAndStaysPaused)
{
    m_recorder.Change([](sim::Settings& settings) { settings.paced = true; });
    Player video(Video(0));
    // A rate of 1 seeks and stays paused.
    video.MoveTo(2010, 1);
    // Decoding has to begin at a key frame, so the frames from 2000 on come before 2010, the one
    // asked for.
    EXPECT_EQ(video.TakeNumbers(11), Numbers(2000, 11));
    const sim::Request seek = Control(1), pause = Control(2);
    // The seek names frame 2010 itself, 80.4 seconds after the start. The pause follows under the
    // same transaction, so the frames of the seek stay valid.
    EXPECT_THAT(seek.path, HasSubstr("&cmd=play&seekTime=2024-03-01%2010:01:20.400&"));
    EXPECT_EQ(pause.Parameter("cmd"), "pause");
    EXPECT_EQ(pause.Number("transactionId"), seek.Number("transactionId"));

    ASSERT_OK(video->put_PlaybackRate(800));
    Complete(video);
    // Playback goes on behind the frame shown, without repeating those from the key frame.
    EXPECT_THAT(video.TakeTexts(2), ElementsAre("2011>", "2012>"));
}

TEST_F(Replay, ATurnDropsWhatWasQueuedInTheOldDirection)
{
    Player video(Video(0));
    video.MoveTo(1500);
    EXPECT_EQ(video.TakeNumbers(53), Numbers(1500, 53));
    ASSERT_OK(video->put_PlaybackRate(-100));
    Complete(video);
    // Frames read ahead, from 1553 on, are gone. The first key frame back from 1552 is 1550. At
    // normal rate backward only key frames come too, but without the fast flag.
    EXPECT_THAT(video.TakeTexts(3), ElementsAre("1550", "1525", "1500"));

    ASSERT_OK(video->put_PlaybackRate(100));
    Complete(video);
    // Turning forward again starts at the key frame taken last, so 1500 comes once more.
    EXPECT_EQ(video.TakeNumbers(3), Numbers(1500, 3));
}

TEST_F(Replay, TakesThePacketsThatOvertakeTheReplyToASeekAndEndsWhileTheRecorderStalls)
{
    // Every control request is left hanging for the whole test, so the frames below have to come
    // without its reply.
    m_recorder.Inject({.match = "action=control", .action = sim::Action::Stall, .times = sim::kAlways});
    Player video(Video(0));
    video.MoveTo(0);
    EXPECT_EQ(video.TakeNumbers(3), Numbers(0, 3));

    ASSERT_OK(video->StopStreaming());
    // Stopping must not wait for the reply that is still due.
    EXPECT_TRUE(m_recorder.WaitUntilClosed("playBack"));
}

TEST_F(Replay, LosesOnlyThePacketsThatAreOldOrDamagedAndLogsEach)
{
    LogWatcher log;
    // From here the test writes the bytes of the stream itself, so this has to come before the
    // Player opens one.
    const auto script = m_recorder.TakeOver("action=getStream");
    script->Send(sim::HttpReply(sim::ReplayLine("5", 0)));
    Player video(Video(0));
    video.MoveTo(0);
    Complete(video);

    // The client chooses this id, so packets can be made only once its seek has arrived. An age of
    // 1 gives a packet the id before it.
    const int64_t id = Control(1).Number("transactionId");
    const auto frame = [&](int number, int channel = 0, int64_t age = 0) {
        return sim::ReplayLine("5", id - age) + sim::VideoPacket(sim::FrameAt(channel, TimeOf(number)));
    };
    std::string damaged = frame(2);
    // One flipped bit makes the payload disagree with its checksum, while the packet keeps its
    // length and the next one is still found.
    damaged.back() ^= 1;
    // In order: a packet of an old transaction, frame 0, a line that cannot be read, frame 1, the
    // damaged frame 2, frame 3, a packet of a channel not asked for, and frames 50 and 51. Frame 3
    // is intact but follows a lost frame, so it is left out until key frame 50. That makes the two
    // frames, 2 and 3, that the log counts.
    script->Send(frame(100, 0, 1) + frame(0) + "streamId=junk\n\n" + frame(1) + damaged + frame(3) + frame(25, 16) +
                 frame(50) + frame(51));

    EXPECT_THAT(video.TakeNumbers(4), ElementsAre(0, 1, 50, 51));
    const std::string old = "old id vs new id : " + std::to_string(id) + " vs " + std::to_string(id - 1) + " ignore";
    const auto sequence = [](int number) { return std::to_string(sim::FrameAt(0, TimeOf(number)).sequence); };
    const std::string lost =
        "Frames of channel 0 from sequence " + sequence(2) + " up to sequence " + sequence(50) + " were left out: 2";
    for (const std::string& text :
         {old, std::string("Raw data check sum is incorrect."), std::string("Verify video stream item failed."),
          std::string("A packet of channel 16 is dropped."), lost})
        EXPECT_TRUE(log.WaitFor(text)) << text;
    EXPECT_THAT(log.Text(), Not(HasSubstr("Sequence is not continuous.")));
}

TEST_F(Replay, AFullQueueHoldsUpItsChannelAndKeepsItsItemsOverASeek)
{
    Player video(Video(0)), audio(Audio(0));
    for (Player* player : {&video, &audio})
        player->MoveTo(0);
    // Nobody takes the sound, whose queue holds 30 items. Each sound comes behind its picture, so
    // picture 30 still gets through before sound 30 blocks the channel.
    EXPECT_EQ(video.TakeNumbers(31), Numbers(0, 31));
    EXPECT_THAT(Pull(*video).items, IsEmpty());

    for (Player* player : {&video, &audio})
        player->MoveTo(1500);
    EXPECT_EQ(video.Take().Number(), 1500);
    // Pulled directly, because Player::Take would throw away these items of the earlier move. They
    // filled the queue over the seek, and taking them lets the video go on.
    const Batch old = Pull(*audio, 30);
    ASSERT_EQ(old.items.size(), 30);
    EXPECT_EQ(Taken{old.items.back()}.Number(), 29);
    EXPECT_EQ(video.TakeNumbers(30), Numbers(1501, 30));

    // The queue of a stream that has stopped holds up nothing.
    ASSERT_OK(audio->StopStreaming());
    EXPECT_EQ(video.TakeNumbers(100), Numbers(1531, 100));
}

TEST_F(Replay, HoldsBackOnlyTheFramesWhoseMetadataIsWaiting)
{
    const auto source = VideoSource(0);
    Player metadata(ReplayStreamOf(source, kReplayMetadata)), video(ReplayStreamOf(source)), audio(Audio(0));
    for (Player* player : {&video, &metadata, &audio})
        player->MoveTo(0);
    Complete(video);
    // Taking 28 sounds proves that the frames before them have been read, so the empty pull below
    // means held back and not late. The audio then stops, so that its queue cannot fill.
    audio.TakeNumbers(28);  // each came behind its frame
    ASSERT_OK(audio->StopStreaming());

    EXPECT_THAT(Pull(*video).items, IsEmpty());
    EXPECT_EQ(metadata.Take().Number(), 0);
    // Metadata 0 covers the frames 0 to 24. Frame 25 waits for the next metadata, until stopping
    // that stream frees all the rest.
    EXPECT_EQ(Pull(*video).items.size(), 25);

    ASSERT_OK(metadata->StopStreaming());
    EXPECT_EQ(video.TakeNumbers(100), Numbers(25, 100));
}

TEST_F(Replay, ResumesWithoutLossOrRepetitionWhateverBreaks)
{
    const sim::Fault faults[] = {
        {.match = "action=getStream", .bytes = sim::HttpReply("Error")},
        {.match = "action=control", .action = sim::Action::Reset},
        {.match = "action=getStream", .action = sim::Action::Close, .after = 40'000, .times = 2},
    };
    for (const sim::Fault& fault : faults) {
        // Requests are counted anew for each fault.
        m_recorder.ForgetRequests();
        m_recorder.Inject(fault);
        Player video(Video(0)), audio(Audio(0));
        for (Player* player : {&video, &audio})
            player->MoveTo(1500);
        // Picture and sound are taken in step, so neither queue fills up and blocks the other. The
        // ASSERT stops at the first wrong frame, since all later ones would be off as well.
        for (const int number : Numbers(1500, 300)) {
            ASSERT_EQ(video.Take().Number(), number) << fault.match;
            ASSERT_EQ(audio.Take().Number(), number) << fault.match;
        }
        // Each fault costs one connection, so a stream that breaks twice is opened a third time.
        EXPECT_TRUE(m_recorder.WaitForRequest("action=getStream", fault.times + 1));
    }
}

TEST_F(Replay, AStreamThatBreaksInsideAFrameIsOpenedAgainAloneInTheSameSession)
{
    // Only the first connection of channel 0 is written by the test; when it is opened again, the
    // simulator answers.
    const auto broken = m_recorder.TakeOver("getStream&channel=0");
    broken->Send(sim::HttpReply(sim::ReplayLine("999", 0)));
    Player first(Video(0)), second(Video(1));
    for (Player* player : {&first, &second})
        player->MoveTo(1500);
    Complete(first);
    // Taken once both streams are set off, so that any login after this point would be one caused
    // by the break.
    const size_t logins = m_recorder.Requests("RPC2_Login").size();

    const std::string line = sim::ReplayLine("999", m_recorder.WaitForRequest("streamId=999")->Number("transactionId"));
    for (const int number : Numbers(1500, 10))
        broken->Send(line + sim::VideoPacket(sim::FrameAt(0, TimeOf(number))));
    // Only the first 100 bytes of the packet of frame 1510 are sent, so that frame has to come
    // whole from the second connection.
    broken->Send(line + sim::VideoPacket(sim::FrameAt(0, TimeOf(1510))).substr(0, 100));
    broken->Close();

    EXPECT_EQ(first.TakeNumbers(50), Numbers(1500, 50));
    EXPECT_EQ(second.TakeNumbers(50), Numbers(1500, 50));
    EXPECT_EQ(m_recorder.Requests("RPC2_Login").size(), logins);
    EXPECT_EQ(m_recorder.Requests("getStream&channel=0").size(), 2);
    EXPECT_EQ(m_recorder.Requests("getStream&channel=1").size(), 1);
}

TEST_F(Replay, AChannelThatTheRecorderRefusesEndsAtOnceAndTheLogSaysWhy)
{
    m_recorder.Inject(
        {.match = "getStream&channel=1", .bytes = sim::HttpReply("Error\r\n", "403 Forbidden"), .times = sim::kAlways});
    LogWatcher log;
    Player refused(Video(1)), other(Video(0));
    for (Player* player : {&refused, &other})
        player->MoveTo(1500);
    // A refused channel shows a gap from the position asked for to the end of time, instead of
    // leaving the host waiting.
    EXPECT_THAT(refused.TakeTexts(2), ElementsAre("[1500", "inf]"));
    EXPECT_TRUE(log.WaitFor("The recorder refused the stream of channel 1, with status 403."));
    EXPECT_EQ(other.TakeNumbers(50), Numbers(1500, 50));
    // Unlike a broken stream, a refused one is not tried again by itself.
    EXPECT_EQ(m_recorder.Requests("getStream&channel=1").size(), 1);

    // Asked again when the host moves, and ended backward.
    for (Player* player : {&refused, &other})
        player->MoveTo(750, -100);
    // Backward the endless gap runs the other way, from 750 to minus infinity.
    EXPECT_THAT(refused.TakeTexts(2), ElementsAre("750]", "[-inf"));
    EXPECT_EQ(m_recorder.Requests("getStream&channel=1").size(), 2);
}

TEST_F(Replay, TriesAChannelThatKeepsFailingLessOftenUntilTheHostMovesIt)
{
    m_recorder.Inject({.match = "action=getStream", .bytes = sim::HttpReply("Error"), .times = sim::kAlways});
    Player video(Video(0));
    const auto opened = [&](size_t nth) {
        EXPECT_TRUE(m_recorder.WaitForRequest("action=getStream", nth)) << nth;
        // The time at which the test saw the request, which can be a little later than when it was
        // made. The bounds below leave room for that.
        return std::chrono::steady_clock::now();
    };
    // The first try may come twice, when the move overtakes the streamer's first look at the requests.
    video.MoveTo(1500);
    Complete(video);
    // With waits of 1, 2 and 4 seconds, a doubled first try gives distances of about 1 and 2
    // seconds here, a single one about 2 and 4. Both lie above the bounds.
    const auto second = opened(2), third = opened(3), fourth = opened(4);
    EXPECT_GT(third - second, 800ms);
    EXPECT_GT(fourth - third, 1800ms);

    video.MoveTo(1600);
    Complete(video);
    const auto moved = opened(5);
    // A move resets the wait, so the next distance is about 1 second again; without the reset it
    // would be longer than the bound.
    EXPECT_LT(opened(6) - moved, 1800ms);
}

TEST_F(Replay, DoesNotRepeatAGapAtWhichTheConnectionBroke)
{
    const auto script = m_recorder.TakeOver("action=getStream");
    script->Send(sim::HttpReply(sim::ReplayLine("999", 0)));
    Player video(Video(0));
    video.MoveTo(475);
    Complete(video);

    const std::string line = sim::ReplayLine("999", Control(1).Number("transactionId"));
    for (const int number : Numbers(475, 25))
        script->Send(line + sim::VideoPacket(sim::FrameAt(0, TimeOf(number))));
    // Both ends of the gap arrive just before the connection closes. The stream opened next passes
    // the same gap again, yet the host must get each end once.
    script->Send(line + sim::GapPacket(0, TimeOf(500)) + line + sim::GapPacket(0, TimeOf(750)));
    script->Close();

    EXPECT_EQ(video.TakeNumbers(25), Numbers(475, 25));
    EXPECT_THAT(video.TakeTexts(3), ElementsAre("[500", "750]", "750"));
}

TEST_F(Replay, ResumesAfterARestartWithWhatTheHostHasNotBeenGiven)
{
    m_recorder.Inject({.match = "action=getStream", .action = sim::Action::Stall, .after = 100'000});
    Player video(Video(0));
    video.MoveTo(1500);
    EXPECT_EQ(video.TakeNumbers(30), Numbers(1500, 30));
    // Makes sure that the stall has set in before the restart, so that frames 1530 and later come
    // partly from a new connection.
    ASSERT_TRUE(m_recorder.WaitForStrikes());

    // After the restart the old session is unknown, so resuming also needs a new login.
    m_recorder.Change([](sim::Settings& settings) { settings.forgetsSessions = true; });
    m_recorder.Restart();
    EXPECT_EQ(video.TakeNumbers(500), Numbers(1530, 500));
}

// A recorder that has forgotten the session refuses each stream of it, so the session is renewed at once.
TEST_F(Replay, AStreamRefusedForItsSessionRenewsTheSession)
{
    // Status 401 concerns the session, so it leads to a new login, whereas 403 ends the channel.
    m_recorder.Inject({.match = "action=getStream", .bytes = sim::HttpReply("Unauthorized\r\n", "401 Unauthorized")});
    Player video(Video(0));
    video.MoveTo(1500);
    EXPECT_EQ(video.TakeNumbers(30), Numbers(1500, 30));
    EXPECT_TRUE(PumpUntil([&] { return m_recorder.Requests("RPC2_Login").size() == 4; }));
}

TEST_F(Replay, AChannelJoinsWithoutDisturbingTheOthers)
{
    Player first(Video(0));
    first.MoveTo(1500);
    EXPECT_EQ(first.TakeNumbers(50), Numbers(1500, 50));

    Player second(Video(1));
    EXPECT_EQ(first.TakeNumbers(5), Numbers(1550, 5));  // before the newcomer has a time of its own
    // Both Players have now moved once and carry the same transaction id, so this is no new move
    // for the first channel.
    second.MoveTo(1500);
    EXPECT_EQ(second.TakeNumbers(50), Numbers(1500, 50));
    EXPECT_EQ(first.TakeNumbers(100), Numbers(1555, 100));
    // One seek for each channel: the newcomer caused none on the stream that was already playing.
    EXPECT_EQ(m_recorder.Requests("action=control").size(), 2);

    ASSERT_OK(second->StopStreaming());
    // Each channel has its own connection, so closing this one leaves the other open.
    EXPECT_TRUE(m_recorder.WaitUntilClosed("getStream&channel=1"));
    EXPECT_EQ(first.TakeNumbers(100), Numbers(1655, 100));
}

TEST_F(Replay, TwoSessionsOfATrackEachGetEveryFrameOnce)
{
    Player fast(Video(0)), slow(Video(0));
    for (Player* player : {&fast, &slow})
        player->MoveTo(0);
    // Neither Player gets more than 30 frames ahead of the other, as the full queue of the one
    // behind would hold up the channel for both.
    EXPECT_EQ(fast.TakeNumbers(30), Numbers(0, 30));
    EXPECT_EQ(slow.TakeNumbers(30), Numbers(0, 30));
    EXPECT_EQ(slow.TakeNumbers(30), Numbers(30, 30));
    EXPECT_EQ(fast.TakeNumbers(30), Numbers(30, 30));
}

TEST_F(Replay, AnExportAndAnotherControllerPlayOnTheirOwn)
{
    Player viewing(Video(0)), exporting(Video(0), pmeExport);
    // The two streams above keep the first controller; only the next one is opened under this one.
    m_controller = MakeController();
    Player other(Video(0));
    viewing.MoveTo(0);
    exporting.MoveTo(750);
    other.MoveTo(1500);

    EXPECT_EQ(viewing.TakeNumbers(40), Numbers(0, 40));
    // An export has its own position although it shares track and controller with the viewing
    // stream.
    EXPECT_EQ(exporting.TakeNumbers(40), Numbers(750, 40));
    EXPECT_EQ(other.TakeNumbers(40), Numbers(1500, 40));
    EXPECT_EQ(m_recorder.Requests("export=true").size(), 1);
}

TEST_F(Replay, KeepsARateFromBeforeTheModeAndCountsStartsThatTookEffect)
{
    const auto video = Video(0);
    // This start comes before the mode is set and does not count. The two calls of StartReplay do,
    // so the first stop leaves the stream running and the second ends it.
    ASSERT_OK(video->StartStreaming());
    ASSERT_OK(video->put_PlaybackRate(400));
    ASSERT_OK(video->put_PlaybackTime(DateOf(0)));
    StartReplay(*video);
    StartReplay(*video);
    ASSERT_OK(video->MoveTo(7));
    ASSERT_OK(video->StopStreaming());

    Batch batch;
    ASSERT_TRUE(PumpUntil([&] { return !(batch = Pull(*video)).items.empty(); }));
    // The id is the one given to MoveTo, which takes up the time set before. The rate of 400, set
    // before the mode, arrives as speed 4.
    EXPECT_EQ(batch.transactionId, 7);
    EXPECT_EQ(Control(1).Number("speed"), 4);

    ASSERT_OK(video->StopStreaming());
    EXPECT_TRUE(m_recorder.WaitUntilClosed("playBack"));
    EXPECT_THAT(Pull(*video).items, IsEmpty());
}

// Hosts stop a stream after a start that failed, too. A started VCD stream holds its channel as the others do.
TEST_F(Replay, AStopWithoutAStartChangesNothing)
{
    const auto vcd = ReplayStreamOf(VideoSource(0), kReplayVcd);
    // A stop before any start must not count below zero, or the start behind it would not hold the
    // channel.
    ASSERT_OK(vcd->StopStreaming());
    ASSERT_OK(vcd->StartStreaming());
    Player video(Video(0));
    video.MoveTo(0);
    EXPECT_EQ(video.Take().Number(), 0);
    ASSERT_OK(video->StopStreaming());
    StartReplay(*video);
    video.MoveTo(750);
    EXPECT_EQ(video.Take().Number(), 750);
    ASSERT_OK(video->StopStreaming());
    // The VCD stream kept the connection open while the video was stopped.
    EXPECT_EQ(m_recorder.Requests("action=getStream").size(), 1) << "the second start found its channel open";

    ASSERT_OK(vcd->StopStreaming());
    EXPECT_TRUE(m_recorder.WaitUntilClosed("playBack"));
}

TEST_F(Replay, ASessionKeepsItsStreamsAndOnlyAudioAndMetadataLackACollectionUntilStarted)
{
    const auto session = Session(0);
    const auto video = Get(session, &IMediaSession::GetVideoStream);
    const auto audio = Get(session, &IMediaSession::GetAudioStream);
    // Asking again gives the same object, not a second stream on the session.
    EXPECT_EQ(video, Get(session, &IMediaSession::GetVideoStream));
    EXPECT_FALSE(Get(video, &IOpenDataStream3::GetStream, 3));
    EXPECT_FALSE(Get(audio, &IOpenDataStream3::GetStream, 1));

    const std::tuple<ComPtr<IDataStream>, ULONG, GUID, bool> cases[] = {
        {video, kReplayMedia, LOGICALTYPE_Video, true},
        {video, kReplayVcd, LOGICALTYPE_VCD, true},
        {video, kReplayMetadata, LOGICALTYPE_Metadata, false},
        {audio, kReplayMedia, LOGICALTYPE_Audio, false},
    };
    for (const auto& [source, index, type, hasCollection] : cases) {
        const auto stream = ReplayStreamOf(source, index);
        EXPECT_EQ(stream, ReplayStreamOf(source, index));
        EXPECT_EQ(Get(stream, &IOpenReplayStream::get_LogicalType), type);
        EXPECT_EQ(Get(stream, &IOpenReplayStream::get_PlaybackController), m_controller);

        ComPtr<IOpenStreamItems> items;
        Batch batch;
        // Before the start Next succeeds for every stream, but only video and VCD hand out a
        // collection; a caller has to check the pointer for the others.
        EXPECT_OK(stream->Next(1, items.Put(), &batch.flags, &batch.transactionId));
        EXPECT_EQ(static_cast<bool>(items), hasCollection);
    }
}

TEST_F(Replay, RefusesASessionForAChannelThatIsNotTheUsersOrTheRecorders)
{
    m_recorder.Change(
        [](sim::Settings& settings) { settings.users[0].rights = sim::AllRightsBut({sim::kReplayRight + 1}); });
    const auto database = Get(Proxy(), &IDeviceProxy::get_MediaDatabase);
    const std::pair<long, HRESULT> cases[] = {
        {0, S_OK}, {1, E_ACCESSDENIED}, {-1, E_INVALIDARG}, {4, E_INVALIDARG}, {32, E_INVALIDARG}};
    for (const auto& [track, result] : cases) {
        ComPtr<IMediaSession> session;
        EXPECT_EQ(database->GetMediaSession(track, m_controller.Get(), session.Put()), result);
        // A refused call leaves the session pointer empty.
        EXPECT_EQ(static_cast<bool>(session), result == S_OK);
    }
}

TEST_F(Replay, ATrackDescribesItsChannelAndOpensASessionOnIt)
{
    // Without the second channel among the video inputs, the third is the second of them.
    m_recorder.Change(
        [](sim::Settings& settings) { settings.users[0].rights = sim::AllRightsBut({sim::kLiveRight + 1}); });
    const auto database = Get(Proxy(), &IDeviceProxy::get_MediaDatabase);
    const auto search = Get(database, &IMediaDatabase::CreateSearchSession, steTrack);
    // Connected before the search starts, so that no track event is lost.
    EventLog events(search, __uuidof(_ISearchSessionEvents));
    // Identifiers are channel numbers, counted from 0, and do not shift when a channel drops out
    // of the inputs.
    ASSERT_OK(search->AddIdentifierFilter(1));
    ASSERT_OK(search->AddIdentifierFilter(2));
    ASSERT_OK(search->Start(0));
    const auto second = events.Take(SearchSessionEvents::Track).Object<ITrack>(1);
    const auto third = events.Take(SearchSessionEvents::Track).Object<ITrack>(1);

    EXPECT_EQ(Get(second, &ITrack::get_Name), "Track 2");
    EXPECT_EQ(Get(third, &ITrack::get_Name), "Loading bay");
    EXPECT_EQ(Get(second, &ITrack::get_MediaType, 1), mteAudio);
    EXPECT_EQ(Get(third, &ITrack::get_MediaType, 0), mteVideo);
    // Media types are listed by index, and mteNone marks the end of the list: this track has video
    // but no audio.
    EXPECT_EQ(Get(third, &ITrack::get_MediaType, 1), mteNone);
    EXPECT_EQ(third->get_StartTime(ComPtr<ITime64>().Put()), E_NOTIMPL);

    const auto session = Get(third, &ITrack::GetMediaSession, m_controller.Get());
    Player video(ReplayStreamOf(Get(session, &IMediaSession::GetVideoStream)));
    video.MoveTo(0);
    EXPECT_EQ(video.Take().Number(), 0);
    // The session of the track opens channel 2, not its place among the inputs.
    EXPECT_EQ(m_recorder.Requests("getStream&channel=2").size(), 1);
}

}  // namespace
}  // namespace tarsk::test
