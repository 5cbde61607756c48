#include "recorder/Client.h"

#include <gmock/gmock.h>

namespace sim {
namespace {

using namespace std::literals;
using testing::ElementsAre;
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

TEST_F(Simulator, RefusesWhileStoppedAndComesBackWithoutSessions)
{
    LogIn();
    auto events = Get("eventManager.cgi?action=attach");
    ASSERT_TRUE(recorder.WaitForRequest("attach"));
    recorder.Raise(Event::Motion, 2);
    const auto expected = HttpReply(EventPart("VideoMotion", "Start", 2));
    EXPECT_EQ(events.Read(expected.size()), expected);

    recorder.Stop();
    EXPECT_EQ(events.Read(), "");
    EXPECT_EQ(Get(kKeepAlive).error, WSAECONNREFUSED);
    recorder.Start();
    EXPECT_THAT(Get(kKeepAlive).Read(), HasSubstr("401"));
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
        {{.action = Action::Dribble}, real},
        {{.action = Action::Reset, .skip = 1}, real},
    };
    for (const auto& [fault, expected] : cases) {
        recorder.Inject(fault);
        EXPECT_EQ(Get(path).Read(), expected);
    }
    auto reset = Get(path);
    EXPECT_EQ(reset.Read(), "");
    EXPECT_EQ(reset.error, WSAECONNRESET);

    recorder.Inject({.action = Action::Stall, .after = 9});
    auto stalled = Get(path);
    ASSERT_TRUE(recorder.WaitForStrikes(std::size(cases) + 1));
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

}  // namespace
}  // namespace sim
