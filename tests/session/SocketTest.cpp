#include "session/TransportTest.h"

namespace tarsk::test {
namespace {

using enum SocketResult;

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// A socket, and the plain blocking one at its other end.
struct Pair {
    Pair()
    {
        const UniqueSocket listener(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address{.sin_family = AF_INET, .sin_addr = *ResolveHost("127.0.0.1")};
        int size = sizeof address;
        bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), size);
        listen(listener.Get(), 1);
        getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size);
        if (socket.CreateSocket({.host = "localhost", .port = ntohs(address.sin_port)}, nullptr) != Ok)
            throw std::runtime_error("could not connect");
        peer = UniqueSocket(accept(listener.Get(), nullptr, nullptr));
    }

    void Send(std::string_view bytes) { send(peer.Get(), bytes.data(), static_cast<int>(bytes.size()), 0); }

    void Reset()
    {
        const linger abortive{.l_onoff = 1, .l_linger = 0};
        setsockopt(peer.Get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
        peer.Reset();
    }

    // As a stream's reader does it.
    SocketResult Follow(const CEvent& wake)
    {
        CMySocket* const sockets[] = {nullptr, &socket};
        SocketResult result = Ok;
        while (result == Ok || result == TimedOut) {
            if (CMySocket::WaitReadable(sockets, sim::kPatience, wake) != 0b10)
                return TimedOut;
            result = socket.SocketRecv(0ms, nullptr);
        }
        return result;
    }

    CMySocket socket;
    UniqueSocket peer;
};

class Socket : public testing::Test {
protected:
    Socket()
    {
        WSADATA winsock;
        WSAStartup(MAKEWORD(2, 2), &winsock);
    }
    ~Socket() override { WSACleanup(); }

    CEvent m_event{ResetMode::Manual};
};

TEST_F(Socket, EndThatComesWithTheLastBytesIsNotMissed)
{
    for (const size_t size : {0, 10, 3'000'000}) {
        Pair pair;
        ASSERT_EQ(pair.socket.SocketRecv(0ms, nullptr), TimedOut);
        const auto sending = Meanwhile([&] {
            pair.Send(Pattern(size));
            pair.peer.Reset();
        });
        if (size <= 10)
            sending.wait();
        EXPECT_EQ(pair.Follow(m_event), Closed) << size;
        EXPECT_TRUE(pair.socket.ReceivedText() == Pattern(size)) << size;
        EXPECT_EQ(pair.socket.SocketRecv(kNever, nullptr), Closed) << size;
    }
}

TEST_F(Socket, ResetIsAFailure)
{
    for (const bool isWaiting : {false, true}) {
        for (const std::string_view lastBytes : {"", "some"}) {
            Pair pair;
            auto end = std::async(isWaiting ? std::launch::async : std::launch::deferred,
                                  [&] { return pair.Follow(m_event); });
            pair.Send(lastBytes);
            pair.Reset();
            EXPECT_EQ(end.get(), Failed) << isWaiting << lastBytes;
            EXPECT_EQ(pair.socket.SocketRecv(kNever, nullptr), Failed);
        }
    }
}

TEST_F(Socket, SendGoesOnUntilASlowPeerHasAll)
{
    const std::string bytes = Pattern(20'000'000);
    Pair pair;
    auto sent = Meanwhile([&] { return pair.socket.SocketSend(bytes, nullptr); });

    std::string received(bytes.size(), '\0');
    for (size_t size = 0; size < bytes.size();) {
        const int count = recv(pair.peer.Get(), &received[size], std::min<int>(16384, bytes.size() - size), 0);
        ASSERT_GT(count, 0);
        size += count;
    }
    EXPECT_EQ(sent.get(), Ok);
    EXPECT_TRUE(received == bytes);

    pair.Send("reply");
    EXPECT_EQ(pair.socket.SocketRecv(sim::kPatience, nullptr), Ok);
}

TEST_F(Socket, SendToAPeerThatDoesNotReadEndsWithAbortOrReset)
{
    const std::string bytes(1'000'000, 'x');
    for (const SocketResult expected : {Failed, Aborted}) {
        Pair pair;
        auto end = Meanwhile([&] {
            SocketResult result = Ok;
            while (result == Ok)
                result = pair.socket.SocketSend(bytes, &m_event);
            return result;
        });
        ASSERT_EQ(end.wait_for(kBrief), std::future_status::timeout);
        expected == Aborted ? m_event.Set() : pair.Reset();
        EXPECT_EQ(end.get(), expected);
    }
}

TEST_F(Socket, PeerThatNeverPausesHidesNeitherOtherSocketsNorTheAbort)
{
    Pair busy, quiet;
    CMySocket* const sockets[] = {&busy.socket, &quiet.socket};
    ASSERT_EQ(quiet.socket.SocketRecv(0ms, nullptr), TimedOut);
    quiet.Send("news");

    const auto readBusy = [&](const CEvent* abort) {
        busy.Send("more");
        return busy.socket.SocketRecv(sim::kPatience, abort);
    };
    int rounds = 0;
    for (; rounds < 100 && !CMySocket::WaitReadable(sockets, kNever, m_event)[1]; ++rounds)
        ASSERT_EQ(readBusy(nullptr), Ok);
    EXPECT_LT(rounds, 100);

    m_event.Set();
    for (rounds = 0; rounds < 100 && readBusy(&m_event) != Aborted;)
        ++rounds;
    EXPECT_LT(rounds, 100);
}

TEST_F(Socket, QuietSocketLetsItsReaderSleepUntilWoken)
{
    Pair pair;
    CMySocket* const sockets[] = {&pair.socket};
    pair.socket.SocketSend("request", nullptr);
    pair.Send("reply");
    ASSERT_EQ(pair.socket.SocketRecv(sim::kPatience, nullptr), Ok);

    int falseAlarms = 0;
    for (; falseAlarms < 5 && CMySocket::WaitReadable(sockets, kBrief, m_event).any(); ++falseAlarms)
        ASSERT_EQ(pair.socket.SocketRecv(0ms, nullptr), TimedOut);
    EXPECT_LT(falseAlarms, 5);

    m_event.Set();
    EXPECT_TRUE(CMySocket::WaitReadable(sockets, kNever, m_event).none());
    EXPECT_EQ(pair.socket.ReceivedText(), "reply");
}

}  // namespace
}  // namespace tarsk::test
