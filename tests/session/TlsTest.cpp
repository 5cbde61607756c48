#include "session/TransportTest.h"
#include "session/WebPort.h"
#include "support/TrustedAuthority.h"

namespace tarsk::test {
namespace {

using enum CommandResult;

std::string Url(const std::string& host, const sim::Recorder& recorder)
{
    return "https://" + host + ":" + std::to_string(recorder.Port());
}

TEST(Tls, CertificateMustNameTheHostInAnEntryOfItsKind)
{
    const struct {
        const char* names;
        const char* host;
        CommandResult result;
    } cases[] = {
        {"IP:127.0.0.1", "127.0.0.1", Ok},
        {"DNS:localhost", "localhost", Ok},
        {"IP:127.0.0.2", "127.0.0.1", TlsFailed},
        {"DNS:127.0.0.1", "127.0.0.1", TlsFailed},
        {"DNS:other,IP:127.0.0.1", "localhost", TlsFailed},
    };
    for (const auto& [names, host, result] : cases) {
        const sim::Recorder recorder({.https = true, .certifiedNames = names});
        const TrustedAuthority authority(recorder);
        EXPECT_EQ(MakeCommand(Url(host, recorder))->ExecuteAndRead({.path = "x"}).result, result) << names;
        EXPECT_EQ(recorder.Requests().size(), result == Ok ? 1U : 0U) << names;
    }
}

TEST(Tls, RootStoreIsReadAgainOnlyAfterARefusal)
{
    const sim::Recorder recorder({.https = true});
    CTlsContext context;
    const SocketOptions options{
        .host = "127.0.0.1", .port = recorder.Port(), .tls = &context, .connectTimeout = kNever};
    ASSERT_TRUE(context.Get());

    const TrustedAuthority authority(recorder);
    CMySocket refused;
    EXPECT_EQ(refused.CreateSocket(options, nullptr), SocketResult::Failed);
    EXPECT_EQ(refused.SocketSend("secret", nullptr), SocketResult::Failed);
    EXPECT_EQ(CMySocket().CreateSocket(options, nullptr), SocketResult::Ok);
}

TEST(Tls, BodyEndsWithOrWithoutCloseNotifyAndTheWebPortIsPlain)
{
    sim::Recorder recorder({.https = true});
    const TrustedAuthority authority(recorder);
    const auto command = MakeCommand(recorder.Url());
    const std::string body(300'000, 'x');

    for (const bool notifies : {true, false}) {
        const auto script = recorder.TakeOver("x");
        const auto socket = command->ExecuteRequest({.path = "x"}).socket;
        script->Send(sim::HttpReply(body));
        while (socket->Received().size() < sim::HttpReply(body).size())
            ASSERT_EQ(socket->SocketRecv(sim::kPatience, nullptr), SocketResult::Ok);
        notifies ? script->Close() : recorder.Drop("x");

        const CommandReply reply = command->ReadResponse(*socket, nullptr);
        EXPECT_TRUE(reply.text == body);
        EXPECT_FALSE(reply.isCutShort) << notifies;
    }
    EXPECT_EQ(command->ExecuteAndRead({.path = "y", .webPort = GetWebHttpPort(*command, nullptr)}).result, Ok);
}

TEST(Tls, HandshakeWithASilentPeerEndsByTimeoutOrAbort)
{
    const sim::Recorder plain;  // waits for the end of a request
    CTlsContext context;
    SocketOptions options{.host = "127.0.0.1", .port = plain.Port(), .tls = &context, .connectTimeout = 1s};
    EXPECT_EQ(CMySocket().CreateSocket(options, nullptr), SocketResult::Failed);

    CEvent abort(ResetMode::Manual);
    options.connectTimeout = kNever;
    auto result = Meanwhile([&] { return CMySocket().CreateSocket(options, &abort); });
    EXPECT_EQ(result.wait_for(kBrief), std::future_status::timeout);
    abort.Set();
    EXPECT_EQ(result.get(), SocketResult::Aborted);
}

}  // namespace
}  // namespace tarsk::test
