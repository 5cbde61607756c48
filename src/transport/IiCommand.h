#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/ListenerList.h"
#include "foundation/RefCounted.h"
#include "foundation/domain/Url.h"
#include "transport/CMySocket.h"

namespace tarsk {

enum class CommandResult {
    Ok,
    NotSent,          // no connection could be made, or the request could not be sent whole
    ConnectTimedOut,  // the listeners are told
    Unreadable,
    Refused,    // the port does not accept connections
    TlsFailed,  // the handshake failed, or the certificate did not verify
    Silent,     // no reply came within the time-out
};

// A GET request. It goes out with the Basic authorization of the device URL.
struct CgiRequest {
    std::string path;                                  // "cgi-bin/…"
    std::optional<uint16_t> webPort;                   // plain TCP to this port, instead of the URL's port and scheme
    std::optional<std::chrono::milliseconds> timeout;  // instead of the default
    bool keepAlive = false;                            // adds the header line that asks for it
    const CEvent* abort = nullptr;                     // see CMySocket; an aborted request fails
};

// A request that was sent, and the connection on which its reply will come.
struct OpenRequest {
    CommandResult result = CommandResult::NotSent;
    std::unique_ptr<CMySocket> socket;  // null unless Ok
};

struct CommandReply {
    CommandResult result = CommandResult::NotSent;
    std::string text;

    // The connection broke, the size limit was reached, less came than the header announced, or the chunks broke off
    // or made no sense.
    bool isCutShort = false;

    std::optional<int> status;  // of the reply's status line
};

struct _IiCommandEvents {
    virtual void OnCommandExecutionTimedOut(const std::string& path) = 0;
};

// The HTTP client of one device: a connection for each request. Any thread may call it.
class IiCommand : public CRefCounted, public CListenerList<_IiCommandEvents> {
public:
    // Names the recorder; comes before every request.
    virtual void Initialize(const CURL& url) = 0;
    virtual const CURL& GetUrl() const = 0;

    // The port of the recorder's streams, as the recorder told it last; see GetWebHttpPort.
    virtual std::optional<uint16_t> GetLearnedWebPort() const = 0;
    virtual void SetLearnedWebPort(uint16_t port) = 0;
    virtual void SetDefaultTimeout() = 0;

    virtual bool Ping(std::chrono::milliseconds timeout) = 0;

    virtual OpenRequest ExecuteRequest(const CgiRequest& request) = 0;
    // A request for a stream: it gives up connecting soon and quietly, and its connection has a stream's buffer.
    virtual OpenRequest OpenStreamRequest(const CgiRequest& request) = 0;
    virtual OpenRequest ExecutePostRequest(const std::string& path, const std::string& body,
                                           std::optional<uint32_t> sessionCookie, const CEvent* abort) = 0;

    // A plain TCP connection to the recorder's stream port, with a stream's buffer, on which SendRequestOn asks for
    // one.
    virtual SocketResult ConnectToStreams(CMySocket& socket, uint16_t webPort, const CEvent* abort) = 0;
    // Sends a GET request on a connection that the caller has opened.
    virtual CommandResult SendRequestOn(CMySocket& socket, const std::string& path, const CEvent* abort) = 0;

    // ExecuteRequest, then ReadResponse.
    virtual CommandReply ExecuteAndRead(const CgiRequest& request) = 0;

    // The body, up to its Content-Length, its last chunk, or else the end of the connection or a silence as long as
    // the request's time-out. Unreadable when it keeps coming for much longer than that. Cut short where its chunks
    // make no sense.
    virtual CommandReply ReadResponse(CMySocket& socket, const CEvent* abort) = 0;

    // The start of a stream request's body, as soon as its stream id is whole. The stream follows on the socket.
    // A reply that says where it ends, and holds no stream id, ends there.
    virtual CommandReply ReadStreamStart(CMySocket& socket, const CEvent* abort) = 0;

    // A long reply with its header, its body read as by ReadResponse. Unreadable when the recorder falls silent, or
    // when the reply takes longer in all than the long reply's limit.
    virtual CommandReply ReadCompleteResponse(CMySocket& socket, const CEvent* abort) = 0;
};

struct CommandTimeouts {
    std::chrono::milliseconds initial{10000};  // the default, until SetDefaultTimeout
    std::chrono::milliseconds connected{3000};
    std::chrono::milliseconds replayConnect{1000};
    std::chrono::milliseconds longReplySilence{30000};
    std::chrono::milliseconds dribble{30000};  // how much longer than its request's time-out any other reply may take
    std::chrono::milliseconds longReply{300000};  // how long a long reply may take in all
};

std::shared_ptr<IiCommand> CreateCommand(const CommandTimeouts& timeouts = {});

}  // namespace tarsk
