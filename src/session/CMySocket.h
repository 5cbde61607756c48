#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/Sync.h"

namespace tarsk {

enum class SocketResult { Ok, Failed, TimedOut, Closed, Aborted };

struct SocketOptions {
    std::string host;
    uint16_t port = 0;
    bool useTls = false;
    std::optional<int> receiveBufferSize;            // the system's, when not given
    std::chrono::milliseconds connectTimeout{3000};  // for each try
    unsigned tries = 4;
    std::chrono::milliseconds sendTimeout = kForever;
};

// One TCP connection to a recorder, with or without TLS; destruction closes it. One thread uses it at a time.
// Every wait ends with Aborted as soon as its `abort` event, a manual-reset one that may be null, is set.
class CMySocket {
public:
    using ReadySet = std::bitset<32>;

    CMySocket();
    ~CMySocket();

    SocketResult CreateSocket(const SocketOptions& options, const CEvent* abort);

    SocketResult WaitWritable(std::chrono::milliseconds timeout, const CEvent* abort);

    // Sends all of the bytes.
    SocketResult SocketSend(std::string_view bytes, const CEvent* abort);

    // Waits for bytes and appends those that have arrived to Received(). A time-out of zero never waits.
    SocketResult SocketRecv(std::chrono::milliseconds timeout, const CEvent* abort);

    // What was received and not yet consumed, in one piece that the reader may change in place. It stays where it is,
    // also when consumed, until the next SocketRecv. What one reader leaves is there for the next.
    std::span<uint8_t> Received() noexcept;
    void Consume(size_t count) noexcept;

    // Waits until SocketRecv would have news (bytes, the end or an error) on any of the sockets, `wake` is set, or
    // the time has passed. Gives the places of those sockets; null entries are passed over. Bytes that are in
    // Received() already are no news.
    static ReadySet WaitReadable(std::span<CMySocket* const> sockets, std::chrono::milliseconds timeout,
                                 const CEvent& wake);
};

}  // namespace tarsk
