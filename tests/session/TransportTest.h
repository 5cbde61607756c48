// What the tests of the sockets, the command layer and its two workers start from.
#pragma once

#include <gmock/gmock.h>

#include <future>

#include "client/MessagePump.h"
#include "foundation/com/Apartment.h"
#include "recorder/Recorder.h"
#include "session/IiConnector.h"
#include "transport/IiCommand.h"

namespace tarsk::test {

using namespace std::chrono_literals;

// So long that a test fails if it has to wait for it.
inline constexpr std::chrono::milliseconds kNever = 1h;

// For a time-out that a test does wait for.
inline constexpr std::chrono::milliseconds kBrief = 50ms;

inline std::shared_ptr<IiCommand> MakeCommand(const std::string& url, std::chrono::milliseconds timeout = kNever)
{
    auto command = CreateCommand({timeout, timeout, timeout, timeout});
    command->Initialize(CURL::Parse(url));
    return command;
}

template <class Call>
auto Meanwhile(Call call)
{
    return std::async(std::launch::async, std::move(call));
}

// A connector that does what the test says, when it says so.
class ManualConnector final : public IiConnector {
public:
    void Enter(ConnectorState state)
    {
        m_state = state;
        CListenerList<_IiConnectorEvents>::Notify(&_IiConnectorEvents::OnConnectionStateChanged, state,
                                                  ConnectorResult::Ok);
    }
    void Poll(const std::string& keepAliveReply, const std::string& connectInfoReply)
    {
        CListenerList<_IiConnectorDVRStatusEvents>::Notify(&_IiConnectorDVRStatusEvents::OnDVRStatus, keepAliveReply,
                                                           connectInfoReply);
    }

    void AddSinkAndNotify(_IiConnectorEvents* listener) override
    {
        AddSink(listener);
        listener->OnConnectionStateChanged(m_state, ConnectorResult::Ok);
    }
    void WaitForListeners() const override {}
    void Connect(ConnectParams) override {}
    void Disconnect() override { Enter(ConnectorState::PermanentlyDisconnected); }
    ConnectorState GetConnectionState() const override { return m_state; }
    ConnectorResult GetConnectResult() const override { return ConnectorResult::Ok; }
    void HandleConnectionProblem() override {}
    void HandleSessionExpired() override {}
    std::string GetConnectionIdText() const override { return {}; }
    bool HasQjFlag() const override { return false; }
    DATE GetDeviceTime() const override { return 0; }
    DATE GetDeviceTimeUtc() const override { return 0; }

private:
    std::atomic<ConnectorState> m_state = ConnectorState::Idle;
};

// A device for a worker under test. The test fails unless that worker has let go of it in the end.
class WorkerTest : public testing::Test {
protected:
    explicit WorkerTest(sim::Settings settings = {}) : m_recorder(std::move(settings))
    {
        m_device->Update(
            ConnectionData{CURL::Parse(m_recorder.Url()), CreateTimeConverter(), MakeCommand(m_recorder.Url())});
    }
    ~WorkerTest() override
    {
        EXPECT_TRUE(client::PumpUntil([this] { return m_device.use_count() == 1; })) << "a worker is left";
        EXPECT_TRUE(m_recorder.WaitUntilClosed());
    }

    com::Apartment m_apartment{COINIT_MULTITHREADED};
    sim::Recorder m_recorder;
    std::shared_ptr<IiProxyData> m_device = CreateProxyData(GetCurrentThreadId());
    std::shared_ptr<ManualConnector> m_connector = MakeRefCounted<ManualConnector>();
};

}  // namespace tarsk::test
