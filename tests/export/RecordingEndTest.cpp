// The ways in which a recording does not complete.
#include <future>
#include <set>

#include "export/ExportTest.h"

namespace tarsk::test {
namespace {

using namespace testing;

class RecordingEnd : public ExportTest {
protected:
    // Leaves the recording with two groups written, one open, and a recorder that has fallen silent.
    std::shared_ptr<sim::Script> StartAndStall()
    {
        // A key frame opens a group at each full second. The frames up to 2.2 s thus close the
        // groups of seconds 0 and 1 and leave 5 frames in the third. The script has to be in place
        // before StartRecording sends its request.
        auto script = ScriptStream(VideoPackets(0, kStart, kStart + 2200ms));
        // Forgets the calls of earlier recordings, so that the wait for two samples counts only
        // this one's.
        m_host.Restart();
        NewWriter({0}, kStart, kStart + 9s);
        // With so low a limit the set can run to a second file, which is why HasFiles also looks
        // for index 1.
        EXPECT_OK(m_writer->put_MaxFileSize(1));
        EXPECT_OK(m_writer->StartRecording());
        EXPECT_TRUE(m_host.WaitFor("WriteSample", 2));
        return script;
    }

    bool HasFiles() const { return exists(m_file) || exists(lumora::FileOfSet(m_file, 1)); }

    // As the log writes a file's name.
    static std::string Quoted(const std::filesystem::path& file) { return '"' + WideToUtf8(file.native()) + '"'; }
};

TEST_F(RecordingEnd, FailsAndLeavesNoFileWhicheverHostCallFails)
{
    // A sample that cannot be written throws from the flush of its group, on whichever thread flushes it.
    const std::set<std::string> kSampleCalls{"CreateMediaFileSample", "SetTimestamp", "SetFlags", "SetPayloadData",
                                             "WriteSample"};
    constexpr char kFlushFailure[] =
        R"(\[Error\].*\[RecordingStream\], \[CRecordingStream::FlushAll\], \[\d+\]\tFailed with error 0x80004005\.)";
    Connect();
    NewWriter({0}, kStart, kStart + 2s);
    // This first run has to succeed: it gives the list of calls to fail one by one, and it leaves
    // a finished export under the name that the later runs reuse.
    ASSERT_EQ(Record(), awsCompleted);
    const std::vector<std::string> calls = m_host.All();
    // Eleven calls set up the file and its track, then each of the two groups takes five, and
    // StopRecording is the last of the 22.
    ASSERT_THAT(calls, ElementsAre("CreateMediaFileWriter", "Initialize", "CreateTrackDescriptor", "put_TrackID",
                                   "put_Name", "put_SourceID", "put_HasVideo", "put_HasAudio", "put_SourceAddress",
                                   "AddTrackToFile", "StartRecording", "CreateMediaFileSample", "SetTimestamp",
                                   "SetFlags", "SetPayloadData", "WriteSample", "CreateMediaFileSample", "SetTimestamp",
                                   "SetFlags", "SetPayloadData", "WriteSample", "StopRecording"));

    for (size_t failing = 0; failing < calls.size(); ++failing) {
        SCOPED_TRACE(calls[failing]);
        LogWatcher log;
        // The call is picked by its place and not by its name, so the second WriteSample gets a
        // run of its own, apart from the first.
        m_host.Restart([=](const std::string&, size_t place) { return place == failing ? E_FAIL : S_OK; });
        NewWriter({0}, kStart, kStart + 2s);
        EXPECT_EQ(Record(), awsFailure);
        // The order of the runs matters. Failing at place 0 or 1 leaves the finished export of the
        // first run untouched. From place 2 on, the new writer has taken over the name, and its
        // failure removes the files.
        EXPECT_EQ(HasFiles(), failing <= 1) << "the first export stays until a writer is initialised";
        EXPECT_THAT(log.Lines(), Contains(AllOf(HasSubstr("HRESULT 0x80004005"), HasSubstr(Quoted(m_file)))))
            << "a line says how, and where";
        if (kSampleCalls.contains(calls[failing])) {
            EXPECT_THAT(log.Lines(), Contains(ContainsRegex(kFlushFailure))) << "the failure names the line that threw";
        }
    }
}

TEST_F(RecordingEnd, FailsAndSaysWhereWhenTheFolderIsMissing)
{
    Connect();
    // Nothing creates this folder, so Initialize gets "path not found", which is 0x80070003.
    const std::filesystem::path file = m_file.parent_path() / L"\u8A3C-none" / L"export";
    NewWriter({0}, kStart, kStart + 1s);
    // Replaces the name that NewWriter has just set.
    EXPECT_OK(m_writer->put_Filename(com::Bstr(file.native()).Get()));
    LogWatcher log;
    EXPECT_EQ(Record(), awsFailure);
    EXPECT_NE(log.Text().find("ILmraMediaFileWriterPtr/Initialize failed: HRESULT 0x80070003, file " + Quoted(file)),
              std::string::npos);
}

TEST_F(RecordingEnd, FailsWhenAStreamCannotBeOpenedOrBreaks)
{
    using enum sim::Action;
    const char* const stream = "action=getStream&channel=1";
    // The reply carries transaction 3, because channel 0 has used 1 for its stream and 2 for its
    // play command before channel 1 asks.
    const std::string twoGroups = sim::HttpReply(sim::ReplayLine("77", 3)) + VideoPackets(1, kStart, kStart + 2s);
    // All cases strike channel 1 while channel 0 works, so one broken channel has to fail the
    // whole recording. The play command does not name its channel, so `skip = 1` lets that of
    // channel 0 pass. The last three cases break off after two seconds of good video, at a
    // different depth of the stream each time.
    const std::pair<const char*, sim::Fault> cases[] = {
        {"no reply", {.match = stream, .action = Close}},
        {"silence behind the header", {.match = stream, .action = Stall, .after = sim::HttpReply().size()}},
        {"closed in the stream id", {.match = stream, .bytes = sim::HttpReply("streamId=7")}},
        {"closed behind the stream id", {.match = stream, .bytes = sim::HttpReply("streamId=77&tra")}},
        {"noise for a reply", {.match = stream, .action = Garbage, .after = sim::HttpReply().size()}},
        {"no reply to play", {.match = "cmd=play", .action = Close, .skip = 1}},
        {"play refused", {.match = "cmd=play", .bytes = sim::HttpReply("Error"), .skip = 1}},
        {"closed in a line", {.match = stream, .bytes = twoGroups + "streamId=77&"}},
        {"closed in a header", {.match = stream, .bytes = twoGroups + "KP\x20"}},
        {"closed in a payload", {.match = stream, .bytes = twoGroups.substr(0, twoGroups.size() - 1)}},
    };
    Connect();
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        m_recorder->Inject(fault);
        NewWriter({0, 1}, kStart, kStart + 9s);
        EXPECT_EQ(Record(), awsFailure);
        EXPECT_FALSE(HasFiles());
        // The connections of the channel that worked must be closed too, before the next case
        // injects its own fault.
        EXPECT_TRUE(m_recorder->WaitUntilClosed("playBack"));
    }

    // Here the break falls between two packets, with closed groups already written, and those are
    // deleted as well.
    StartAndStall()->Reset();
    EXPECT_EQ(WaitForEnd(), awsFailure) << "a reset between packets";
    EXPECT_FALSE(HasFiles());
}

// A reply of "Error" with a status of success only says that the recorder has no recording there.
TEST_F(RecordingEnd, FailsWhenTheRecorderRefusesAChannel)
{
    // What counts is the HTTP status: 403 with a body of "Error" is a refusal, although the same
    // body with a status of success is not. The live case has no play command, so it is refused at
    // its only request.
    const struct {
        const char* name;
        ArchiveWriterModeEnum mode;
        sim::Fault fault;
        int status;
    } cases[] = {
        {"getStream",
         awmPlayback,
         {.match = "getStream&channel=1", .bytes = sim::HttpReply("Error", "403 Forbidden")},
         403},
        {"play", awmPlayback, {.match = "cmd=play", .bytes = sim::HttpReply("", "500 Server Error"), .skip = 1}, 500},
        {"live", awmLive, {.match = "getStream&channel=1", .bytes = sim::HttpReply("", "404 Not Found")}, 404},
    };
    Connect();
    for (const auto& [name, mode, fault, status] : cases) {
        SCOPED_TRACE(name);
        LogWatcher log;
        // Set before the writer starts, as the fault is to meet the stream's first request for
        // channel 1.
        m_recorder->Inject(fault);
        NewWriter({0, 1}, kStart, mode == awmLive ? sim::kForEver : kStart + 9s);
        EXPECT_OK(m_writer->put_Mode(mode));
        EXPECT_EQ(Record(), awsFailure);
        EXPECT_FALSE(HasFiles());
        EXPECT_NE(log.Text().find("refused the stream of channel 1, with status " + std::to_string(status)),
                  std::string::npos);
    }
}

// A live stream has no end of its own.
TEST_F(RecordingEnd, FailsWhenALiveStreamEndsBeforeTheWindow)
{
    Connect();
    m_recorder->Inject({.match = "realmonitor", .action = sim::Action::Close});
    NewWriter({0}, kStart, sim::kForEver);
    EXPECT_OK(m_writer->put_Mode(awmLive));
    EXPECT_EQ(Record(), awsFailure) << "no reply";

    LogWatcher log;
    const auto live = m_recorder->TakeOver("realmonitor");
    // 26 frames: a whole group and the key frame that closes it. There can thus be a file by the
    // time the stream ends, and the failure has to take it away.
    live->Send(sim::HttpReply() + VideoPackets(0, kStart, kStart + 1040ms));
    live->Close();
    NewWriter({0}, kStart, sim::kForEver);
    EXPECT_OK(m_writer->put_Mode(awmLive));
    EXPECT_EQ(Record(), awsFailure) << "closed between two packets";
    EXPECT_FALSE(HasFiles());
    EXPECT_NE(log.Text().find("The live stream of channel 0 ended before the end of the window."), std::string::npos);
}

TEST_F(RecordingEnd, FailsWhenPlaybackStaysSilent)
{
    Connect();
    const auto script = StartAndStall();
    // PumpUntil has to run out here: 15 seconds of silence do not yet end a recording. WaitForEnd
    // then waits for the failure, which must come within its own time limit.
    EXPECT_FALSE(PumpUntil([&] { return Status() != awsRecording; }, 15s));
    EXPECT_EQ(WaitForEnd(), awsFailure);
    EXPECT_FALSE(HasFiles());
    EXPECT_TRUE(script->WaitUntilClosed());
}

TEST_F(RecordingEnd, FailsOnAGroupBeyondTheLimit)
{
    // 25 frames of 3 MiB make 75 MiB for the one group of this second, and a group holds at most
    // 64 MiB. The limit is passed at the 22nd frame, with 66 MiB.
    Connect({.frameSize = 3 << 20});
    NewWriter({0}, kStart, kStart + 1s);
    EXPECT_EQ(Record(), awsFailure);
    EXPECT_FALSE(HasFiles());
}

// However much came, an export without a picture has nothing to keep.
TEST_F(RecordingEnd, CompletesWithoutAFileWhenNothingWasRecorded)
{
    // An empty script leaves the simulator to answer from its own recordings, which pause from 20
    // s to 30 s and end at 120 s. The scripted case starts one frame late, so its 24 frames up to
    // the full second all lack their key frame.
    const struct {
        const char* name;
        sim::Time from;
        sim::Time to;
        std::string script;
    } cases[] = {
        {"after the last recording", kStart + 1h, kStart + 2h, ""},
        {"inside a gap", kStart + 21s, kStart + 29s, ""},
        {"without a key frame", kStart, kStart + 9s, VideoPackets(0, kStart + 40ms, kStart + 1s)},
    };
    Connect();
    // One watcher spans all the cases, so the check for a single line at the end covers them
    // together.
    LogWatcher log;
    for (const auto& [name, from, to, script] : cases) {
        SCOPED_TRACE(name);
        // Closing right behind the packets ends the stream well before the window of 9 s does, and
        // for playback that is a normal end.
        if (!script.empty())
            ScriptStream(script)->Close();
        NewWriter({0}, from, to);
        EXPECT_EQ(Record(), awsCompleted);
        EXPECT_FALSE(HasFiles());
    }
    const std::string text = log.Text(), line = "The export of channel 0 leaves out the 24 frames that came before its "
                                                "first key frame, for they cannot be decoded without it.";
    EXPECT_NE(text.find(line), std::string::npos);
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "once";
}

TEST_F(RecordingEnd, CancelKeepsTheClosedGroups)
{
    Connect();
    const auto script = StartAndStall();
    EXPECT_EQ(m_writer->StartRecording(), E_FAIL);
    EXPECT_OK(m_writer->Cancel());
    // The first reason to end wins: the disconnect that follows must not turn the cancelled
    // recording into a lost one, which would delete its files.
    EXPECT_OK(m_proxy->Disconnect());
    EXPECT_EQ(WaitForEnd(), awsCancelled);
    // The two closed groups stay, 50 frames in all. The 5 frames of the open group are dropped,
    // not flushed.
    EXPECT_EQ(TimesOf(Unpack(m_file).at(0)), FrameTimes(kStart, kStart + 2s));
    EXPECT_TRUE(script->WaitUntilClosed());
    // A writer that has ended cannot be started again, just as it could not while it was running.
    EXPECT_EQ(m_writer->StartRecording(), E_FAIL);
}

TEST_F(RecordingEnd, CancelWaitsForAWriteAndDoesNotHideItsFailure)
{
    std::promise<HRESULT> write;
    // Holds the host inside WriteSample until the test sets the result. The future is shared
    // because std::function needs a callable that can be copied, and because get() may then be
    // called for more than one sample.
    m_host.Restart([result = write.get_future().share()](const std::string& call, size_t) {
        return call == "WriteSample" ? result.get() : S_OK;
    });
    Connect();
    NewWriter({0}, kStart, kStart + 9s);
    EXPECT_OK(m_writer->StartRecording());
    EXPECT_TRUE(m_host.WaitFor("WriteSample"));

    EXPECT_OK(m_writer->Cancel());
    PumpFor(100ms);
    // Cancel returns at once but may not overtake the write: no StopRecording follows, and the
    // status stays at recording until the host answers.
    EXPECT_EQ(m_host.All().back(), "WriteSample");
    EXPECT_EQ(Status(), awsRecording);
    // Only now does the host return. Its failure outranks the cancel that came first, so the files
    // go.
    write.set_value(E_FAIL);
    EXPECT_EQ(WaitForEnd(), awsFailure);
    EXPECT_FALSE(HasFiles());
}

TEST_F(RecordingEnd, CancelEndsEveryStageOfTheStart)
{
    Connect();
    for (const char* request : {"action=getStream", "cmd=play"}) {
        SCOPED_TRACE(request);
        const auto silent = m_recorder->TakeOver(request);
        // Only the header goes out, so the client is left waiting for the stream id in the first
        // round and for the answer to its play command in the second.
        silent->Send(sim::HttpReply());
        NewWriter({0}, kStart, kStart + 9s);
        EXPECT_OK(m_writer->StartRecording());
        // Without this wait the cancel could come before the request and miss the stage under
        // test.
        ASSERT_TRUE(silent->WaitForRequest());
        EXPECT_OK(m_writer->Cancel());
        EXPECT_EQ(WaitForEnd(), awsCancelled);
        EXPECT_FALSE(HasFiles());
        EXPECT_TRUE(m_recorder->WaitUntilClosed("playBack"));
    }

    NewWriter({0}, kStart, sim::kForEver);
    EXPECT_OK(m_writer->put_Mode(awmLive));
    EXPECT_OK(m_writer->StartRecording());
    // Nothing is awaited after the start, so this cancel may meet the live stream at any point of
    // its opening.
    EXPECT_OK(m_writer->Cancel());
    EXPECT_EQ(WaitForEnd(), awsCancelled);

    NewWriter({0}, kStart, kStart + 9s);
    // Before a start there is nothing to wind up: the status changes at once, without waiting for
    // an event, and the writer is used up all the same.
    EXPECT_OK(m_writer->Cancel());
    EXPECT_EQ(Status(), awsCancelled);
    EXPECT_EQ(m_writer->StartRecording(), E_FAIL);
}

TEST_F(RecordingEnd, ALostConnectionDeletesTheFiles)
{
    Connect();
    const auto script = StartAndStall();
    // The reverse order of CancelKeepsTheClosedGroups: the lost connection comes first, so it
    // decides the status, and the closed groups are deleted instead of kept.
    EXPECT_OK(m_proxy->Disconnect());
    EXPECT_OK(m_writer->Cancel());
    EXPECT_EQ(WaitForEnd(), awsConnectionLost);
    EXPECT_FALSE(HasFiles());
    EXPECT_TRUE(script->WaitUntilClosed());
}

TEST_F(RecordingEnd, AReleaseClosesTheHostsWriter)
{
    Connect();
    const auto script = StartAndStall();
    // The subscription goes first and then the fixture's reference to the writer. No event can
    // report the end after that, so the test follows it by the host's StopRecording. As with a
    // cancel, the closed groups remain.
    m_connection = {};
    m_writer.Reset();
    ASSERT_TRUE(m_host.WaitFor("StopRecording"));
    EXPECT_TRUE(script->WaitUntilClosed());
    EXPECT_EQ(TimesOf(Unpack(m_file).at(0)), FrameTimes(kStart, kStart + 2s));
}

TEST_F(RecordingEnd, NeedsTheExportRight)
{
    Connect({.users = {{"guard", "secret", sim::AllRightsBut({sim::kExportRight})}}});
    NewWriter({0}, kStart, kStart + 1s);
    // The right is checked within the call itself, so no event follows and the writer stays as it
    // was. An estimation without the right does start, and fails later.
    EXPECT_EQ(m_writer->StartRecording(), E_ACCESSDENIED);
    EXPECT_EQ(Status(), awsInitialized);
}

}  // namespace
}  // namespace tarsk::test
