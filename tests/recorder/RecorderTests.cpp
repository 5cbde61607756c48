#include "recorder/Client.h"

#include <gmock/gmock.h>

namespace sim {
namespace {

using namespace std::literals;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// Worked out apart from the simulator, for the user "ann" with the password "secret".
const std::string kDigest = "awAU3E4X", kCredentials = "YW5uOnNlY3JldA==";
const std::string kKeepAlive = "magicBox.cgi?action=getConnectInfo&keepalive";

class Simulator : public testing::Test {
protected:
    Client Get(const std::string& path, const std::string& credentials = kCredentials)
    {
        return {recorder.Port(),
                "GET /cgi-bin/" + path + " HTTP/1.1\r\nAuthorization: Basic " + credentials + "\r\n\r\n"};
    }

    std::string Post(const std::string& path, const std::string& body)
    {
        const auto length = std::to_string(body.size());
        return Client(recorder.Port(), "POST /" + path + " HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n" + body)
            .Read();
    }

    std::string LogIn(const std::string& digest = kDigest, const std::string& session = "70")
    {
        Post("RPC2_Login", R"({"method":"global.login"})");
        return Post("RPC2_Login", R"({"method":"global.login","params":{"userName":"ann","password":")" + digest +
                                      R"("},"session":)" + session + "}");
    }

    // Logged in; the stream is the first, and its reply is kOpening.
    Client OpenExport(int channel, const std::string& endTime)
    {
        LogIn();
        return Get("playBack.cgi?action=getStream&channel=" + std::to_string(channel) + "&endTime=2024-03-01%20" +
                   endTime + "&transactionId=1&export=true&sessionId=70");
    }
    const std::string kOpening = HttpReply(ReplayLine("1", 1));

    Recorder recorder{{.users = {{"ann", "secret"}}, .firstSessionId = 70, .timeZone = 1h}};
};

TEST_F(Simulator, RefusesAWrongDigestAuthorizationOrSession)
{
    EXPECT_THAT(LogIn("00000000", "70"), HasSubstr(std::to_string(0x10030007)));
    EXPECT_THAT(LogIn(kDigest, "99"), HasSubstr(R"("result":false)"));
    EXPECT_THAT(LogIn(kDigest, "72"), HasSubstr(R"("result":true)"));
    EXPECT_THAT(Post("RPC2", R"({"method":"global.logout","session":72})"), HasSubstr(R"("result":false)"))
        << "no cookie";
    EXPECT_THAT(recorder.Sessions(), ElementsAre(72));

    EXPECT_THAT(Get(kKeepAlive).Read(), HasSubstr("200 OK"));
    EXPECT_THAT(Get(kKeepAlive, "YW5uOg==").Read(), HasSubstr("401"));
    for (const auto* path :
         {"realmonitor.cgi?action=getStream", "playBack.cgi?action=getStream", "fastFileFind.cgi?action=findFile"})
        EXPECT_THAT(Get(path + "&sessionId=71"s).Read(), HasSubstr("401")) << path;
}

TEST_F(Simulator, RefusesWhileStoppedAndComesBackWithOrWithoutSessions)
{
    LogIn();
    recorder.Restart();
    EXPECT_THAT(Get(kKeepAlive).Read(), HasSubstr("200 OK"));

    recorder.Change([](Settings& settings) { settings.forgetsSessions = true; });
    auto events = Get("eventManager.cgi?action=attach");
    ASSERT_TRUE(recorder.WaitForRequest("attach"));
    recorder.Raise(Event::Motion, 2);
    const auto expected = HttpReply(EventPart("VideoMotion", "Start", 2));
    EXPECT_EQ(events.Read(expected.size()), expected);

    recorder.Stop();
    EXPECT_EQ(events.Read(), "");
    EXPECT_EQ(Get(kKeepAlive).error, WSAECONNREFUSED);
    recorder.Start();
    EXPECT_THAT(Get(kKeepAlive).Read(), HasSubstr("401 Unauthorized"));
    EXPECT_THAT(Get("magicBox.cgi?action=getSoftwareVersion").Read(), HasSubstr("401 Unauthorized"));
    LogIn(kDigest, "71");
    EXPECT_THAT(Get("magicBox.cgi?action=getSoftwareVersion").Read(), HasSubstr("200 OK"));
    EXPECT_TRUE(recorder.WaitUntilClosed());
}

TEST_F(Simulator, MisbehavesAsTold)
{
    const auto path = "magicBox.cgi?action=getSoftwareVersion";
    const auto real = Get(path).Read();
    const std::pair<Fault, std::string> cases[] = {
        {{.bytes = "made up"}, "made up"},
        {{.action = Action::Close, .after = 9}, real.substr(0, 9)},
        {{.action = Action::Garbage, .bytes = "junk", .after = 9}, real.substr(0, 9) + "junk" + real.substr(9)},
        {{.action = Action::Corrupt, .after = 1}, "H\xAB" + real.substr(2)},
        {{.action = Action::Dribble}, real},
        {{.action = Action::Reset, .skip = 1}, real},
    };
    for (const auto& [fault, expected] : cases) {
        recorder.Inject(fault);
        auto client = Get(path);
        EXPECT_EQ(client.Read(), expected);
        EXPECT_EQ(client.error, 0) << "a graceful end";
    }
    // A reset met by a waiting read, then one that has come before the read.
    auto reset = Get(path);
    EXPECT_EQ(reset.Read(), "");
    EXPECT_EQ(reset.error, WSAECONNRESET);
    recorder.Inject({.action = Action::Reset});
    auto early = Get(path);
    ASSERT_TRUE(recorder.WaitForStrikes(std::size(cases) + 1));
    ASSERT_TRUE(recorder.WaitUntilClosed(path));
    EXPECT_EQ(early.Read(), "");
    EXPECT_EQ(early.error, WSAECONNRESET);

    recorder.Inject({.action = Action::Stall, .after = 9});
    auto stalled = Get(path);
    ASSERT_TRUE(recorder.WaitForStrikes(std::size(cases) + 2));
    recorder.ClearFaults();
    EXPECT_EQ(stalled.Read(), real);

    const auto script = recorder.TakeOver("Software");
    script->Send("one");
    auto scripted = Get(path);
    EXPECT_EQ(scripted.Read(3), "one");
    script->Send("two");
    script->Close();
    EXPECT_EQ(scripted.Read(), "two");
}

TEST_F(Simulator, StreamsLiveFromAKeyFrame)
{
    LogIn();
    auto live = Get("realmonitor.cgi?action=getStream&channel=1&subtype=1&sessionId=70");
    EXPECT_EQ(live.Read(HttpReply().size()), HttpReply());
    const auto header = live.Read(24);
    uint32_t second = 0;
    header.copy(reinterpret_cast<char*>(&second), sizeof second, 16);

    std::string expected;
    for (const Time time : {Time(second * 1s), Time(second * 1s) + kFramePeriod})
        expected += VideoPacket(FrameAt(1, time, Encoder::Sub)) + AudioPacket(1, time, SoundAt(time));
    EXPECT_EQ(header + live.Read(expected.size() - header.size()), expected);
}

TEST_F(Simulator, ReplaysAndExportsAcrossAGap)
{
    const Time gapStart = kRecordingsStart + 20s, gapEnd = kRecordingsStart + 30s;
    const auto frame = [](int transaction, Time time) {
        return ReplayLine("1", transaction) + VideoPacket(FrameAt(3, time));
    };
    const auto gap = [&](int transaction) {
        const auto line = ReplayLine("1", transaction);
        return line + GapPacket(3, gapStart) + line + GapPacket(3, gapEnd);
    };
    auto stream = OpenExport(3, "11:00:25");
    ASSERT_EQ(stream.Read(kOpening.size()), kOpening);
    const auto play = "playBack.cgi?action=control&streamId=1&cmd=play&seekTime=2024-03-01%2011:00:"s;

    Get(play + "30.500&transactionId=2&speed=-2").Read();
    auto expected = frame(2, gapEnd) + gap(2);
    for (Time time = gapStart - 1s; time >= kRecordingsStart; time -= 1s)
        expected += frame(2, time);
    expected += ReplayLine("1", 2) + GapPacket(3, kSinceEver) + ReplayLine("1", 2) + GapPacket(3, kRecordingsStart);
    ASSERT_TRUE(stream.Read(expected.size()) == expected);

    Get(play + "19&transactionId=3&export=true").Read();
    expected.clear();
    for (Time time = gapStart - 1s; time < gapStart; time += kFramePeriod)
        expected += frame(3, time);
    EXPECT_TRUE(stream.Read() == expected + gap(3) + frame(3, gapEnd));
    EXPECT_EQ(stream.error, 0);
}

TEST_F(Simulator, ExportsUpToAnOpenEndAndWaitsForTheNextOrder)
{
    const Time lastEnd = kRecordingsStart + 120s;
    const auto line = [](int transaction) { return ReplayLine("1", transaction); };
    auto stream = OpenExport(2, "11:05:00");
    ASSERT_EQ(stream.Read(kOpening.size()), kOpening);
    const auto play = "playBack.cgi?action=control&streamId=1&cmd=play&export=true&seekTime=2024-03-01%2011:0"s;

    Get(play + "1:59&transactionId=2").Read();
    std::string expected;
    for (Time time = lastEnd - 1s; time < lastEnd; time += kFramePeriod)
        expected += line(2) + VideoPacket(FrameAt(2, time));
    expected += line(2) + GapPacket(2, lastEnd) + line(2) + GapPacket(2, kForEver);
    ASSERT_TRUE(stream.Read(expected.size()) == expected);

    Get(play + "0:19&transactionId=3").Read();
    const auto next = line(3) + VideoPacket(FrameAt(2, kRecordingsStart + 19s));
    EXPECT_TRUE(stream.Read(next.size()) == next) << "the stream stayed open";
}

TEST_F(Simulator, FindsWhatProtectingAndErasingHaveLeft)
{
    const auto window = [](const std::string& condition, const std::string& from, const std::string& to) {
        return condition + ".StartTime=2024-03-01%2011:" + from + condition + ".EndTime=2024-03-01%2011:" + to;
    };
    const auto manage = "FileManager.cgi?condition[0].Channel[0]=1&condition[0].Types[0]=RecordProtect&action="s;
    LogIn();
    Get(manage + "addConditionList" + window("&condition[0]", "00:12", "00:15")).Read();
    Get(manage + "removeConditionList" + window("&condition[0]", "00:00", "05:00")).Read();
    const auto onlyFile = "found=1\r\nitems[0].Channel=1\r\nitems[0].StartTime=2024-03-01 11:00:12\r\n"
                          "items[0].EndTime=2024-03-01 11:00:15\r\nitems[0].Events=VideoMotion\r\n"
                          "items[0].Length=30\r\nitems[0].Flag[0]=Marker\r\n"s;
    const auto hour = window("&condition", "00:00", "59:59");
    EXPECT_EQ(Get("fastFileFind.cgi?action=findFile&condition.ChMask=2&sessionId=70" + hour).Read(),
              HttpReply(onlyFile + "Finish\r\n"));

    EXPECT_THAT(Get("mediaFileFind.cgi?action=factory.create").Read(), EndsWith("result=1\r\n"));
    Get("mediaFileFind.cgi?action=findFile&object=1&condition.Channel=1" + hour).Read();
    EXPECT_EQ(Get("mediaFileFind.cgi?action=findNextFile&object=1&count=100").Read(), HttpReply(onlyFile));
}

}  // namespace
}  // namespace sim
