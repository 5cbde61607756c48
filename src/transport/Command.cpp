#include "transport/IiCommand.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include "foundation/Digest.h"
#include "foundation/log/Log.h"
#include "transport/HttpReply.h"

namespace tarsk {
namespace {

using std::chrono::milliseconds;

constexpr int kReceiveBufferSize = 102400;

// A replay stream carries as much as a live one. With less room the recorder waits for the reader after every few
// frames, and the stream plays at a fraction of what the connection can carry.
constexpr int kStreamReceiveBufferSize = 1024 * 1024;

// The log lines give the outcome of a read as recv does.
int RecvResult(SocketResult result)
{
    return result == SocketResult::Closed ? 0 : SOCKET_ERROR;
}

// Connects and sends.
OpenRequest Open(const SocketOptions& options, std::string_view text, const CEvent* abort)
{
    auto socket = std::make_unique<CMySocket>();
    const SocketResult connected = socket->CreateSocket(options, abort);
    const int error = WSAGetLastError();
    if (connected == SocketResult::TimedOut)
        return {CommandResult::ConnectTimedOut};
    if (connected == SocketResult::Failed && socket->HasHandshakeFailed())
        return {CommandResult::TlsFailed};
    if (connected == SocketResult::Failed && error == WSAECONNREFUSED)
        return {CommandResult::Refused};
    if (connected != SocketResult::Ok || socket->SocketSend(text, abort) != SocketResult::Ok)
        return {CommandResult::NotSent};
    return {CommandResult::Ok, std::move(socket)};
}

// For the requests whose time-outs the listeners are not told of.
OpenRequest OpenQuietly(const SocketOptions& options, std::string_view text, const CEvent* abort)
{
    OpenRequest request = Open(options, text, abort);
    return request.result == CommandResult::ConnectTimedOut ? OpenRequest{CommandResult::NotSent} : std::move(request);
}

// What ends the wait for a reply. Some callers cannot abort, so a recorder that never stops must not hold them.
struct Patience {
    milliseconds silence;
    Deadline end;
    const CEvent* abort;
};

// A reply that is overdue counts as aborted.
SocketResult ReceiveMore(CMySocket& socket, const Patience& patience)
{
    if (!patience.end.HasPassed())
        return socket.SocketRecv(patience.silence, patience.abort);
    LOG_AND_TRACE(LogLevel::Warning, kTraceError, nullptr, "The reply does not end, and is given up.");
    return SocketResult::Aborted;
}

std::string TakeText(CMySocket& socket, size_t size)
{
    std::string text(ReplyTextOf(socket.ReceivedText().substr(0, size)));
    socket.Consume(size);
    return text;
}

// ReplyTextOf, in place.
std::string ToReplyText(std::string bytes)
{
    bytes.resize(ReplyTextOf(bytes).size());
    return bytes;
}

// What came of a reply's body.
struct Body {
    std::string bytes;
    SocketResult end = SocketResult::Ok;  // Ok when the body's own framing, or the size limit, ended it
    int error = 0;                        // of the read that ended it otherwise
    bool isCutShort = false;              // also where its chunks make no sense
};

Body ReadChunks(CMySocket& socket, const Patience& patience)
{
    using enum ChunkedBody::State;
    ChunkedBody chunks;
    Body body;
    for (;;) {
        socket.Consume(chunks.Decode(socket.ReceivedText(), body.bytes));
        if (chunks.GetState() != Incomplete || body.bytes.size() > kMaxReplySize)
            break;
        if (body.end = ReceiveMore(socket, patience); body.end != SocketResult::Ok) {
            body.error = WSAGetLastError();
            break;
        }
    }
    body.isCutShort = chunks.GetState() != Whole || body.bytes.size() > kMaxReplySize;
    if (chunks.GetState() == Damaged)
        LOG_AND_TRACE(LogLevel::Error, kTraceError, nullptr, "The chunks of the HTTP response are damaged!");
    return body;
}

// Up to where the header says that the body ends; without a length or chunks, up to the end of the connection or a
// silence. Consumes the body, and nothing of what follows it.
Body ReadBody(CMySocket& socket, const ReplyHeader& header, const Patience& patience)
{
    if (header.isChunked)
        return ReadChunks(socket, patience);

    const uint64_t length = header.contentLength.value_or(kMaxReplySize + 1);
    const uint64_t wanted = std::min<uint64_t>(length, kMaxReplySize + 1);
    Body body;
    while (body.end == SocketResult::Ok && socket.Received().size() < wanted) {
        if (body.end = ReceiveMore(socket, patience); body.end != SocketResult::Ok)
            body.error = WSAGetLastError();
    }
    const size_t size = static_cast<size_t>(std::min<uint64_t>(socket.Received().size(), length));
    body.bytes = socket.ReceivedText().substr(0, size);
    body.isCutShort = size > kMaxReplySize || IsBodyCutShort(header, size, body.end == SocketResult::Failed);
    socket.Consume(size);
    return body;
}

CommandReply ReplyOf(const ReplyHeader& header, Body body)
{
    if (body.end == SocketResult::Aborted)
        return {CommandResult::Unreadable};
    if (body.end == SocketResult::Failed || body.end == SocketResult::TimedOut)
        LOG_AND_TRACE(LogLevel::Warning, kTraceError, nullptr, "recv function return=%d. Error code=%d.",
                      RecvResult(body.end), body.error);
    return {CommandResult::Ok, ToReplyText(std::move(body.bytes)), body.isCutShort, header.status};
}

class CCommand final : public IiCommand {
public:
    explicit CCommand(const CommandTimeouts& timeouts) : m_timeouts(timeouts), m_defaultTimeout(timeouts.initial) {}

    void Initialize(const CURL& url) override { m_url = url; }
    const CURL& GetUrl() const override { return m_url; }
    std::optional<uint16_t> GetLearnedWebPort() const override
    {
        const uint16_t port = m_learnedWebPort;
        return port != 0 ? std::optional(port) : std::nullopt;
    }
    void SetLearnedWebPort(uint16_t port) override { m_learnedWebPort = port; }
    void SetDefaultTimeout() override { m_defaultTimeout = m_timeouts.connected; }

    bool Ping(milliseconds timeout) override;
    OpenRequest ExecuteRequest(const CgiRequest& request) override;
    OpenRequest OpenStreamRequest(const CgiRequest& request) override;
    OpenRequest ExecutePostRequest(const std::string& path, const std::string& body,
                                   std::optional<uint32_t> sessionCookie, const CEvent* abort) override;
    SocketResult ConnectToStreams(CMySocket& socket, uint16_t webPort, const CEvent* abort) override;
    CommandResult SendRequestOn(CMySocket& socket, const std::string& path, const CEvent* abort) override;
    CommandReply ExecuteAndRead(const CgiRequest& request) override;
    CommandReply ReadResponse(CMySocket& socket, const CEvent* abort) override;
    CommandReply ReadStreamStart(CMySocket& socket, const CEvent* abort) override;
    CommandReply ReadCompleteResponse(CMySocket& socket, const CEvent* abort) override;

private:
    static std::optional<ReplyHeader> ReadHeader(CMySocket& socket, const Patience& patience, SocketResult& end);
    Patience PatienceFor(const CMySocket& socket, const CEvent* abort) const;

    SocketOptions MakeOptions(std::optional<uint16_t> webPort, milliseconds timeout);
    std::string FormatGet(const CgiRequest& request) const;
    std::string FormatPost(const std::string& path, const std::string& body, std::optional<uint32_t> cookie) const;
    const char* Host() const { return m_url.host.c_str(); }

    const CommandTimeouts m_timeouts;
    std::atomic<milliseconds> m_defaultTimeout;
    CURL m_url;
    std::atomic<uint16_t> m_learnedWebPort = 0;  // 0 until the recorder has told it
    CTlsContext m_tls;
    CCriticalSection m_pingLock;
};

bool CCommand::Ping(milliseconds timeout)
{
    constexpr size_t kDataSize = 64;
    constexpr uint8_t kDataByte = 0xAA;

    CScopedLock lock(m_pingLock);
    const UniqueHandle<HANDLE, IcmpCloseHandle> icmp(IcmpCreateFile());
    if (!icmp) {
        const DWORD error = GetLastError();
        LOG_AND_TRACE(LogLevel::Error, kTraceError, nullptr, "[%s] Ping: IcmpCreateFile() failed! Error code=%lu.",
                      Host(), error);
        return false;
    }

    std::array<uint8_t, kDataSize> data{};
    data.fill(kDataByte);
    struct {
        ICMP_ECHO_REPLY echo;
        uint8_t dataOrErrorMessage[2 * kDataSize];
    } reply{};

    // A router's "unreachable" counts as a reply too, so the status decides.
    DWORD error = IP_BAD_DESTINATION;
    if (in_addr address{}; inet_pton(AF_INET, Host(), &address) == 1) {
        const DWORD replies = IcmpSendEcho(icmp.Get(), address.s_addr, data.data(), kDataSize, nullptr, &reply,
                                           sizeof reply, ToWaitTime(timeout));
        if (replies > 0 && reply.echo.Status == IP_SUCCESS) {
            LOG_DEBUG("[%s] Ping ok!", Host());
            return true;
        }
        error = replies > 0 ? reply.echo.Status : GetLastError();
    }
    LOG_AND_TRACE(LogLevel::Error, kTraceError, nullptr, "[%s] Ping failed! Error code=%lu.", Host(), error);
    return false;
}

OpenRequest CCommand::ExecuteRequest(const CgiRequest& request)
{
    LOG_DEBUG("Command: DVR cmd='%s'", request.path.c_str());
    const SocketOptions options = MakeOptions(request.webPort, request.timeout.value_or(m_defaultTimeout));
    OpenRequest open = Open(options, FormatGet(request), request.abort);
    if (open.result == CommandResult::ConnectTimedOut) {
        LOG_AND_TRACE(LogLevel::Warning, kTraceError, nullptr, "[%s] Command: DVR cmd='%s' has timed out!", Host(),
                      request.path.c_str());
        Notify(&_IiCommandEvents::OnCommandExecutionTimedOut, request.path);
    }
    return open;
}

OpenRequest CCommand::OpenStreamRequest(const CgiRequest& request)
{
    LOG_DEBUG("Command: DVR cmd='%s'", request.path.c_str());
    SocketOptions options = MakeOptions(request.webPort, request.timeout.value_or(m_timeouts.replayConnect));
    options.replyTimeout = m_defaultTimeout;
    options.receiveBufferSize = kStreamReceiveBufferSize;

    const std::string text = FormatGet(request);
    LOG_DEBUG("Send command:%s.", text.c_str());
    return OpenQuietly(options, text, request.abort);
}

OpenRequest CCommand::ExecutePostRequest(const std::string& path, const std::string& body,
                                         std::optional<uint32_t> sessionCookie, const CEvent* abort)
{
    LOG_DEBUG("Command: DVR cmd='%s'", path.c_str());
    SocketOptions options = MakeOptions(std::nullopt, m_defaultTimeout);
    options.receiveBufferSize.reset();

    const std::string text = FormatPost(path, body, sessionCookie);
    LOG_DEBUG("Send command:%s.", text.c_str());
    return OpenQuietly(options, text, abort);
}

SocketResult CCommand::ConnectToStreams(CMySocket& socket, uint16_t webPort, const CEvent* abort)
{
    return socket.CreateSocket({.host = m_url.host, .port = webPort, .receiveBufferSize = kStreamReceiveBufferSize},
                               abort);
}

CommandResult CCommand::SendRequestOn(CMySocket& socket, const std::string& path, const CEvent* abort)
{
    if (!ResolveHost(m_url.host)) {
        LOG_AND_TRACE(LogLevel::Error, kTraceError, nullptr, "Looking up host='%s' failed!", Host());
        return CommandResult::NotSent;
    }
    const SocketResult writable = socket.WaitWritable(m_defaultTimeout, abort);
    if (writable == SocketResult::TimedOut)
        return CommandResult::ConnectTimedOut;
    if (writable != SocketResult::Ok || socket.SocketSend(FormatGet({.path = path}), abort) != SocketResult::Ok)
        return CommandResult::NotSent;
    return CommandResult::Ok;
}

CommandReply CCommand::ExecuteAndRead(const CgiRequest& request)
{
    const OpenRequest open = ExecuteRequest(request);
    return open.socket ? ReadResponse(*open.socket, request.abort) : CommandReply{open.result};
}

CommandReply CCommand::ReadResponse(CMySocket& socket, const CEvent* abort)
{
    const Patience patience = PatienceFor(socket, abort);
    SocketResult headerEnd = SocketResult::Ok;
    const std::optional<ReplyHeader> header = ReadHeader(socket, patience, headerEnd);
    if (!header) {
        const bool isSilent = headerEnd == SocketResult::TimedOut && socket.ReceivedText().empty();
        return {isSilent ? CommandResult::Silent : CommandResult::Unreadable};
    }
    socket.Consume(header->size);
    return ReplyOf(*header, ReadBody(socket, *header, patience));
}

CommandReply CCommand::ReadStreamStart(CMySocket& socket, const CEvent* abort)
{
    const Patience patience = PatienceFor(socket, abort);
    SocketResult headerEnd = SocketResult::Ok;
    const std::optional<ReplyHeader> header = ReadHeader(socket, patience, headerEnd);
    if (!header)
        return {CommandResult::Unreadable};
    socket.Consume(header->size);
    // A stream is never chunked, so this is a refusal, or an answer without a stream.
    if (header->isChunked)
        return ReplyOf(*header, ReadChunks(socket, patience));

    SocketResult result = SocketResult::Ok;
    for (; result == SocketResult::Ok; result = ReceiveMore(socket, patience)) {
        const std::string_view text = socket.ReceivedText();
        if (const std::optional<size_t> start = FindStreamStart(text))
            return {CommandResult::Ok, TakeText(socket, *start), false, header->status};
        if (header->contentLength && text.size() >= *header->contentLength)
            return {CommandResult::Ok, TakeText(socket, *header->contentLength), false, header->status};
    }

    const int error = WSAGetLastError();
    if (result == SocketResult::Aborted)
        return {CommandResult::Unreadable};
    if (result != SocketResult::Closed)
        LOG_AND_TRACE(LogLevel::Warning, kTraceError, nullptr, "recv function return=%d. Error code=%d.",
                      RecvResult(result), error);

    // A recorder may keep the connection after a refusal, but silence is none.
    const size_t size = socket.Received().size();
    const bool isBroken = result == SocketResult::Failed || (result == SocketResult::TimedOut && size == 0);
    return {CommandResult::Ok, TakeText(socket, size), isBroken && size != header->contentLength, header->status};
}

CommandReply CCommand::ReadCompleteResponse(CMySocket& socket, const CEvent* abort)
{
    const Patience patience{m_timeouts.longReplySilence, Deadline(m_timeouts.longReply), abort};
    SocketResult headerEnd = SocketResult::Ok;
    const std::optional<ReplyHeader> header = ReadHeader(socket, patience, headerEnd);
    if (!header)
        return {CommandResult::Unreadable};
    std::string text(socket.ReceivedText().substr(0, header->size));
    socket.Consume(header->size);

    const Body body = ReadBody(socket, *header, patience);
    if (body.end == SocketResult::Aborted)
        return {CommandResult::Unreadable};
    // A close ends a reply that has no length, and is only news when it cuts one short.
    if (body.end == SocketResult::Failed || body.end == SocketResult::TimedOut ||
        (body.end == SocketResult::Closed && body.isCutShort))
        LOG_AND_TRACE(LogLevel::Warning, kTraceError, nullptr, "Recv failed. Ret code=%d.Error code=%d.",
                      RecvResult(body.end), body.error);

    // Unlike a short reply's, a silence never ends a long one.
    if (body.end == SocketResult::TimedOut)
        return {CommandResult::Unreadable};
    text += body.bytes;
    return {CommandResult::Ok, ToReplyText(std::move(text)), body.isCutShort, header->status};
}

// Leaves the header where it is, for the caller to consume. `end` is the outcome of the read that failed.
std::optional<ReplyHeader> CCommand::ReadHeader(CMySocket& socket, const Patience& patience, SocketResult& end)
{
    for (;;) {
        const std::string_view text = socket.ReceivedText().substr(0, kMaxReplyHeaderSize);
        if (const std::optional<ReplyHeader> header = ParseReplyHeader(text))
            return header;
        if (text.size() == kMaxReplyHeaderSize) {
            LOG_AND_TRACE(LogLevel::Error, kTraceError, nullptr, "No end of HTTP response header found!");
            return std::nullopt;
        }
        if (const SocketResult result = ReceiveMore(socket, patience); result != SocketResult::Ok) {
            end = result;
            if (const int error = WSAGetLastError(); result != SocketResult::Aborted)
                LOG_AND_TRACE(LogLevel::Warning, kTraceError, nullptr, "Read http header error. Error code=%d.", error);
            return std::nullopt;
        }
    }
}

Patience CCommand::PatienceFor(const CMySocket& socket, const CEvent* abort) const
{
    return {socket.ReplyTimeout(), Deadline(socket.ReplyTimeout() + m_timeouts.dribble), abort};
}

SocketOptions CCommand::MakeOptions(std::optional<uint16_t> webPort, milliseconds timeout)
{
    return {.host = m_url.host,
            .port = webPort.value_or(m_url.port),
            .tls = m_url.https && !webPort ? &m_tls : nullptr,
            .receiveBufferSize = kReceiveBufferSize,
            .connectTimeout = timeout,
            .sendTimeout = timeout,
            .replyTimeout = timeout};
}

std::string CCommand::FormatGet(const CgiRequest& request) const
{
    // Recorders expect the extra empty line that a Keep-Alive request ends with.
    return Format("GET /%s HTTP/1.1\r\nHost: %s\r\n%s%s\r\n\r\n", request.path.c_str(), Host(),
                  MakeBasicAuthHeader(m_url).c_str(), request.keepAlive ? "\r\nConnection: Keep-Alive\r\n" : "");
}

std::string CCommand::FormatPost(const std::string& path, const std::string& body, std::optional<uint32_t> cookie) const
{
    const std::string fields =
        cookie ? Format("Host: %s\r\nCookie: KpWebClientSessionID=%d", Host(), static_cast<int32_t>(*cookie))
               : Format("content-type: application/json\r\nHost: %s", Host());
    return Format("POST /%s HTTP/1.1\r\n%s\r\nContent-Length: %zu\r\n\r\n", path.c_str(), fields.c_str(), body.size()) +
           body;
}

}  // namespace

std::shared_ptr<IiCommand> CreateCommand(const CommandTimeouts& timeouts)
{
    return MakeRefCounted<CCommand>(timeouts);
}

}  // namespace tarsk
