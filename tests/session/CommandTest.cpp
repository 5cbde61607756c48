#include "session/TransportTest.h"
#include "session/WebPort.h"
#include "support/PluginTest.h"
#include "transport/HttpReply.h"

namespace tarsk::test {
namespace {

using enum CommandResult;

constexpr char kSilentUrl[] = "http://192.0.2.99";
const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct TimeoutListener : _IiCommandEvents {
    void OnCommandExecutionTimedOut(const std::string& path) override { paths.push_back(path); }
    std::vector<std::string> paths;
};

class Command : public testing::Test {
protected:
    CommandReply ReadWhole(IiCommand& command)
    {
        return command.ReadCompleteResponse(*command.ExecuteRequest({.path = "x"}).socket, &m_abort);
    }

    sim::Recorder m_recorder;
    std::shared_ptr<IiCommand> m_command = MakeCommand(m_recorder.Url("ann", "pw"));
    CEvent m_abort{ResetMode::Manual};
};

TEST_F(Command, RequestsGoOutByteForByte)
{
    const auto sent = [&](std::string_view match) { return m_recorder.WaitForRequest(match).value().text; };
    const std::string rest = " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic YW5uOnB3\r\n";

    m_command->ExecuteAndRead({.path = "cgi-bin/a.cgi?t=1%202"});
    EXPECT_EQ(sent("a.cgi"), "GET /cgi-bin/a.cgi?t=1%202" + rest + "\r\n");

    const OpenRequest replay =
        m_command->OpenStreamRequest({.path = "b.cgi", .webPort = m_recorder.WebPort(), .keepAlive = true});
    EXPECT_EQ(sent("b.cgi"), "GET /b.cgi" + rest + "Connection: Keep-Alive\r\n\r\n\r\n");

    CMySocket socket;
    ASSERT_EQ(socket.CreateSocket({.host = "127.0.0.1", .port = m_recorder.WebPort()}, nullptr), SocketResult::Ok);
    EXPECT_EQ(m_command->SendRequestOn(socket, "c.cgi", nullptr), Ok);
    EXPECT_EQ(sent("c.cgi"), "GET /c.cgi" + rest + "\r\n");

    const OpenRequest login = m_command->ExecutePostRequest("D", "{}\n", std::nullopt, nullptr);
    EXPECT_EQ(sent("POST /D"),
              "POST /D HTTP/1.1\r\ncontent-type: application/json\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\n{}\n");

    const OpenRequest call = m_command->ExecutePostRequest("E", "{}\n", 0xFFFFFFFE, nullptr);
    EXPECT_EQ(
        sent("POST /E"),
        "POST /E HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: KpWebClientSessionID=-2\r\nContent-Length: 3\r\n\r\n{}\n");
}

TEST_F(Command, RepliesAreJudgedByTheirFramingAlone)
{
    const auto header = [](size_t size) { return std::string(size - 4, 'h') + "\r\n\r\n"; };
    const std::string longest(kMaxReplySize, 'x');
    const std::pair<std::string, CommandReply> cases[] = {
        {sim::HttpReply("Denied", "401 Unauthorized"), {Ok, "Denied"}},
        {header(501) + "body", {Ok, "body"}},
        {header(502) + "body", {Unreadable}},
        {"HTTP/1.1 200 OK\r\n", {Unreadable}},
        {sim::HttpReply({"text\0more", 9}), {Ok, "text"}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nbody", {Ok, "bo"}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nbody", {Ok, "body", true}},
        {sim::HttpReply(longest), {Ok, longest}},
        {sim::HttpReply(longest + "y"), {Ok, longest, true}},
        {kChunked + "4\r\nbody\r\nA;name=value\r\n0123456789\r\n0\r\nField: value\r\n\r\nafter",
         {Ok, "body0123456789"}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: gzip, Chunked\n\n4 \nbody\n0\n\n", {Ok, "body"}},
        {kChunked + "4\r\nbody\r\n", {Ok, "body", true}},
        {kChunked + "8\r\nbody", {Ok, "body", true}},
        {kChunked + "0x4\r\nbody\r\n0\r\n\r\n", {Ok, "", true}},
        {kChunked + "4\r\nbody+\r\n0\r\n\r\n", {Ok, "body", true}},
        {kChunked + std::string(1024, '0'), {Ok, "", true}},
        {sim::FramedReply(sim::Framing::Chunked, longest + "y"), {Ok, longest, true}},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(testing::Message() << bytes.size() << ": " << bytes.substr(0, 50));
        m_recorder.Inject({.bytes = bytes});
        const CommandReply reply = m_command->ExecuteAndRead({.path = "x"});
        EXPECT_EQ(reply.result, expected.result);
        EXPECT_TRUE(reply.text == expected.text);
        EXPECT_EQ(reply.isCutShort, expected.isCutShort);
    }
    EXPECT_TRUE(m_recorder.WaitUntilClosed());
}

TEST_F(Command, ResetCutsAReplyShortUnlessAllThatWasAnnouncedHasCome)
{
    const std::pair<std::string, bool> cases[] = {
        {sim::HttpReply("body"), true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody", false},
    };
    for (const auto read : {&IiCommand::ReadResponse, &IiCommand::ReadCompleteResponse}) {
        for (const auto& [bytes, isCutShort] : cases) {
            const auto script = m_recorder.TakeOver("x");
            const auto socket = m_command->ExecuteRequest({.path = "x"}).socket;
            script->Send(bytes);
            while (socket->Received().size() < bytes.size())
                ASSERT_EQ(socket->SocketRecv(sim::kPatience, nullptr), SocketResult::Ok);
            script->Reset();

            const CommandReply reply = (*m_command.*read)(*socket, nullptr);
            EXPECT_EQ(reply.text, read == &IiCommand::ReadResponse ? "body" : bytes);
            EXPECT_EQ(reply.isCutShort, isCutShort) << bytes;
        }
    }
}

TEST_F(Command, OwnTimeoutOfARequestEndsItsRead)
{
    const auto script = m_recorder.TakeOver("x");
    const auto socket = m_command->ExecuteRequest({.path = "x", .timeout = 1s}).socket;
    ASSERT_TRUE(socket);
    EXPECT_EQ(m_command->ReadResponse(*socket, nullptr).result, Silent);

    // A recorder may leave the connection open after the body.
    script->Send(sim::HttpReply("body"));
    ASSERT_EQ(socket->SocketRecv(sim::kPatience, nullptr), SocketResult::Ok);
    const CommandReply reply = m_command->ReadResponse(*socket, nullptr);
    EXPECT_EQ(reply.text, "body");
    EXPECT_FALSE(reply.isCutShort);
}

TEST_F(Command, LongReplyIsGivenUpAfterSilence)
{
    const auto command = CreateCommand({.longReplySilence = kBrief});
    command->Initialize(CURL::Parse(m_recorder.Url()));
    const auto script = m_recorder.TakeOver("x");
    script->Send(sim::HttpReply("found=1\r\n"));
    EXPECT_EQ(ReadWhole(*command).result, Unreadable);
}

TEST_F(Command, ReplyThatNeverPausesAndNeverEndsIsGivenUp)
{
    const auto command = CreateCommand({.initial = 2s, .dribble = kBrief, .longReply = 2s});
    command->Initialize(CURL::Parse(m_recorder.Url()));
    for (const auto read : {&IiCommand::ReadResponse, &IiCommand::ReadStreamStart, &IiCommand::ReadCompleteResponse}) {
        const auto script = m_recorder.TakeOver("x");
        const auto socket = command->ExecuteRequest({.path = "x"}).socket;
        ASSERT_TRUE(socket);
        script->Send(sim::HttpReply("body"));
        auto reply = Meanwhile([&] { return (*command.*read)(*socket, nullptr); });
        for (const Deadline end(sim::kPatience);
             !end.HasPassed() && reply.wait_for(kBrief) != std::future_status::ready;)
            script->Send(".");
        ASSERT_EQ(reply.wait_for(0s), std::future_status::ready);
        EXPECT_EQ(reply.get().result, Unreadable);
    }
}

TEST_F(Command, AbortFailsAReadWhereverItStalls)
{
    for (const bool isWhole : {false, true}) {
        for (const std::string& start : {std::string("HTTP/1.1"), sim::HttpReply("half a bo")}) {
            m_abort.Reset();
            const auto script = m_recorder.TakeOver("x");
            script->Send(start);
            auto reply = Meanwhile([&] {
                return isWhole ? ReadWhole(*m_command) : m_command->ExecuteAndRead({.path = "x", .abort = &m_abort});
            });
            EXPECT_TRUE(script->WaitForRequest());
            EXPECT_EQ(reply.wait_for(kBrief), std::future_status::timeout);
            m_abort.Set();
            EXPECT_EQ(reply.get().result, Unreadable) << start;
            EXPECT_TRUE(script->WaitUntilClosed());
        }
    }
}

TEST_F(Command, StreamThatFollowsAReplyStaysOnTheSocket)
{
    const std::string line = sim::ReplayLine("42", 1);
    const auto script = m_recorder.TakeOver("x");
    script->Send(sim::HttpReply(line + "packet"));
    const auto socket = m_command->OpenStreamRequest({.path = "x"}).socket;

    EXPECT_EQ(m_command->ReadStreamStart(*socket, nullptr).text, line);
    EXPECT_EQ(socket->ReceivedText(), "packet");

    // A refusal on a connection that the recorder keeps.
    const auto refusing = m_recorder.TakeOver("y");
    refusing->Send("HTTP/1.1 401 Unauthorized\r\nContent-Length: 6\r\n\r\nDenied");
    const auto refused = m_command->OpenStreamRequest({.path = "y"}).socket;
    auto reply = Meanwhile([&] { return m_command->ReadStreamStart(*refused, &m_abort); });
    EXPECT_EQ(reply.wait_for(sim::kPatience), std::future_status::ready);
    m_abort.Set();
    EXPECT_EQ(reply.get().text, "Denied");
}

TEST_F(Command, RefusedPortIsNoTimeout)
{
    m_recorder.Stop();
    EXPECT_EQ(m_command->ExecuteAndRead({.path = "x"}).result, Refused);
    EXPECT_EQ(m_command->ExecutePostRequest("post", "", std::nullopt, nullptr).result, Refused);
}

TEST_F(Command, OnlyAPlainRequestTellsOfAConnectThatTimedOut)
{
    if (!HasPrivateNetwork())
        GTEST_SKIP();
    TimeoutListener listener;
    const auto command = MakeCommand(kSilentUrl, 5ms);
    command->AddSink(&listener);

    EXPECT_EQ(command->ExecuteAndRead({.path = "plain"}).result, ConnectTimedOut);
    EXPECT_EQ(command->OpenStreamRequest({.path = "replay"}).result, NotSent);
    EXPECT_EQ(command->ExecutePostRequest("post", "", std::nullopt, nullptr).result, NotSent);
    m_abort.Set();
    EXPECT_EQ(command->ExecuteRequest({.path = "aborted", .timeout = kNever, .abort = &m_abort}).result, NotSent);
    EXPECT_THAT(listener.paths, testing::ElementsAre("plain"));
}

TEST_F(Command, PingReachesOnlyADottedAddressThatAnswers)
{
    if (!HasPrivateNetwork())
        GTEST_SKIP();
    EXPECT_TRUE(m_command->Ping(sim::kPatience));
    EXPECT_FALSE(MakeCommand("http://localhost")->Ping(sim::kPatience));
    EXPECT_FALSE(MakeCommand(kSilentUrl)->Ping(kBrief));
}

// The streams carry the credentials: without an answer they go where the user or the recorder pointed, never to 80
// behind a forwarded port, and never to the port of an https URL, which speaks TLS.
TEST_F(Command, WebPortFallsBackOnlyToAPortThatWasNamed)
{
    EXPECT_EQ(GetWebHttpPort(*MakeCommand(m_recorder.Url()), nullptr), m_recorder.WebPort());
    EXPECT_EQ(GetWebHttpPort(*MakeCommand("https://127.0.0.1:1"), nullptr), std::nullopt)
        << "the URL's port speaks TLS";

    const auto webPortAfter = [&](const char* body) {
        m_recorder.Inject({.bytes = sim::HttpReply(body)});
        return GetWebHttpPort(*m_command, nullptr);
    };
    const char* const unusable[] = {"Error\r\n", "table.Web.Port=\r\n", "table.Web.Port=65617\r\n",
                                    "table.Web.Port=-1\r\n", "table.Web.Port=808"};
    for (const char* body : unusable)
        EXPECT_EQ(webPortAfter(body), m_recorder.Port()) << "never told: the URL's port; " << body;
    EXPECT_EQ(webPortAfter("table.Web.Port=8080\r\n"), 8080);
    for (const char* body : unusable)
        EXPECT_EQ(webPortAfter(body), 8080) << "the port told last; " << body;
    EXPECT_EQ(GetWebHttpPort(*MakeCommand("http://127.0.0.1:1"), nullptr), 1) << "the recorder is down";
}

}  // namespace
}  // namespace tarsk::test
