#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ListenerList.h"
#include "foundation/domain/ConnectorState.h"
#include "session/IiProxyData.h"

namespace tarsk {

class IiAsyncCommand;

// Called on the connection thread, and on the client's for the change that Disconnect makes.
struct _IiConnectorEvents {
    virtual void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) = 0;
};

// Called on the connection thread after each keep-alive; either reply may be empty.
struct _IiConnectorDVRStatusEvents {
    virtual void OnDVRStatus(const std::string& keepAliveReply, const std::string& connectInfoReply) = 0;
};

struct ConnectorInit {
    std::shared_ptr<IiProxyData> device;
    bool pingBeforeLogin = false;
    std::chrono::milliseconds keepAlivePeriod{1000};
    std::chrono::milliseconds reconnectPeriod{3000};
};

struct ModelRequest;

struct ConnectParams {
    std::string url;  // UTF-8
    std::shared_ptr<IiStatus> status;
    std::shared_ptr<IiTimeConverter> timeConverter;
    std::shared_ptr<IiCommand> command;
    std::shared_ptr<IiAsyncCommand> asyncCommand;

    // Builds the device's channel objects after the first login, on the connection thread. It may throw, which fails
    // the connect.
    std::function<ConnectorResult(const ModelRequest& request)> buildModel;
};

// Owns the session with one recorder: logs in, keeps it alive, reconnects and logs out, all on its own thread.
class IiConnector : public CRefCounted,
                    public CListenerList<_IiConnectorEvents>,
                    public CListenerList<_IiConnectorDVRStatusEvents> {
public:
    using CListenerList<_IiConnectorEvents>::AddSink;
    using CListenerList<_IiConnectorEvents>::RemoveSink;
    using CListenerList<_IiConnectorDVRStatusEvents>::AddSink;
    using CListenerList<_IiConnectorDVRStatusEvents>::RemoveSink;

    // AddSink, and a first call with the current state that no later change can overtake.
    virtual void AddSinkAndNotify(_IiConnectorEvents* listener) = 0;

    // Returns once the latest change has reached every listener.
    virtual void WaitForListeners() const = 0;

    // Returns when the attempt has ended.
    virtual void Connect(ConnectParams params) = 0;

    // Returns at once; the logout follows on the connection thread.
    virtual void Disconnect() = 0;

    virtual ConnectorState GetConnectionState() const = 0;
    virtual ConnectorResult GetConnectResult() const = 0;
    bool IsConnected() const { return GetConnectionState() == ConnectorState::Connected; }

    // For a component that has lost its own connection to the recorder.
    virtual void HandleConnectionProblem() = 0;

    // For a component whose request the recorder refused as one of a session that it no longer knows. The connection
    // thread logs in again at once.
    virtual void HandleSessionExpired() = 0;

    // Part of the connector's interface; nothing here calls it.
    virtual std::string GetConnectionIdText() const = 0;

    // The "QJ" of the last login reply.
    virtual bool HasQjFlag() const = 0;

    // The recorder's clock at the last keep-alive.
    virtual DATE GetDeviceTime() const = 0;
    virtual DATE GetDeviceTimeUtc() const = 0;
};

std::shared_ptr<IiConnector> CreateConnector(const ConnectorInit& init);

// What most objects of a device are given.
struct ProxyConnectorInit {
    std::shared_ptr<IiProxyData> device;
    std::shared_ptr<IiConnector> connector;
};

// What the model builder is given. The caller of Connect is an owner of the connector for as long as it waits.
struct ModelRequest {
    ProxyConnectorInit owner;
    std::shared_ptr<IiStatus> status;
    std::shared_ptr<IiAsyncCommand> asyncCommand;
    std::string_view connectInfoJson;  // the titles, the colours and the contacts
    const CEvent* abort = nullptr;     // set when the connect is given up
};

}  // namespace tarsk
