/*
 * Sends commands to the recorder in the background, so that callers do not wait for a reply.
 * Posting puts a message in a queue, and one worker thread takes the messages out and executes
 * them one at a time. The queue accepts messages only while the connector reports Connected, and
 * it is emptied when that state ends. The queue and its flags are shared between callers,
 * connector and worker under one lock, which is not held during a request. A reply that shows an
 * unknown session is passed to the connector, which logs in again.
 */
#include "session/IiAsyncCommand.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "foundation/com/Error.h"
#include "foundation/log/Log.h"
#include "transport/IiCommand.h"
#include "transport/ReplyText.h"

namespace tarsk {
namespace {

constexpr std::chrono::milliseconds kSlowTimeout{12000};
constexpr unsigned kTraceLevel = 2;

struct MailBoxMessage {
    std::string command;
    bool isSlow = false;
    bool isCombine = false;  // only the latest of these is worth sending
    unsigned long sequence = 0;
};

class CAsyncCommand final : public IiAsyncCommand, private _IiConnectorEvents {
public:
    explicit CAsyncCommand(const ProxyConnectorInit& init) : m_device(init.device), m_connector(init.connector) {}

    void Initialize();
    void PostCommand(std::string path) override { PushMailBox({.command = std::move(path)}); }
    void PostSlowCommand(std::string path) override { PushMailBox({.command = std::move(path), .isSlow = true}); }

private:
    void FinalRelease() noexcept override;
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;

    void PushMailBox(MailBoxMessage message);
    std::optional<MailBoxMessage> PopMailBox();
    void ClearMailBox();
    void WorkerThread();
    void Execute(const MailBoxMessage& message);

    const std::shared_ptr<IiProxyData> m_device;
    const std::shared_ptr<IiConnector> m_connector;
    // Manual reset, so once FinalRelease sets it, it stays set for the running request and for one
    // that is just starting.
    CEvent m_abort{ResetMode::Manual};

    CCriticalSection m_lock;
    CCondition m_changed;
    std::deque<MailBoxMessage> m_queue;
    // Counts the accepted messages, for the trace lines only. A replaced message takes its number
    // with it, so the numbers popped may have gaps.
    unsigned long m_sequence = 0;
    bool m_isConnected = false;
    bool m_mustQuit = false;
};

void CAsyncCommand::Initialize()
{
    // The connector reports its present state during this call, so m_isConnected is right from the
    // start even if the connection was made earlier.
    m_connector->AddSinkAndNotify(this);
    StartThread([this] { WorkerThread(); });
}

// The sink goes first, and before m_lock is taken, because a state change arriving at the same
// time needs that lock. The event then ends a request in progress, and the flag ends the worker,
// which leaves queued messages unsent.
void CAsyncCommand::FinalRelease() noexcept
{
    m_connector->RemoveSink(this);
    m_abort.Set();
    CScopedLock lock(m_lock);
    m_mustQuit = true;
    m_changed.NotifyAll();
}

void CAsyncCommand::OnConnectionStateChanged(ConnectorState state, ConnectorResult /*result*/)
{
    LOG_ENTRY();
    CScopedLock lock(m_lock);
    // Only leaving Connected needs a clear. In the other states the queue is empty already, as
    // PushMailBox accepts nothing then.
    const bool wasConnected = std::exchange(m_isConnected, state == ConnectorState::Connected);
    if (wasConnected && !m_isConnected)
        ClearMailBox();
}

void CAsyncCommand::PushMailBox(MailBoxMessage message)
{
    // The test of the connection and the insertion share one lock, so no message can slip in after
    // a disconnect has cleared the queue. A message posted while not connected is dropped without
    // a report to the caller.
    CScopedLock lock(m_lock);
    if (!m_isConnected)
        return;

    // The marker must follow some other text: "a&action=combine" has it at 1 and counts, while a
    // command that begins with it has it at 0 and does not.
    const size_t marker = message.command.find("&action=combine");
    message.isCombine = marker != std::string::npos && marker > 0;
    message.sequence = ++m_sequence;

    // The queue holds at most one combine message, and a newer one takes over its place. With A,
    // combine 1, B waiting, combine 2 gives A, combine 2, B. One that the worker has already
    // popped is not affected.
    const auto earlier = message.isCombine ? std::ranges::find_if(m_queue, &MailBoxMessage::isCombine) : m_queue.end();
    if (earlier != m_queue.end()) {
        TRACE(kTraceLevel, "[%s] AsyncCommand: PushMailBox(): IN-PLACE PTZ", m_device->Host());
        *earlier = std::move(message);
    } else {
        m_queue.push_back(std::move(message));
    }
    TRACE(kTraceLevel, "[%s] AsyncCommand: PushMailBox(): seq=%lu qsize=%zu", m_device->Host(), m_sequence,
          m_queue.size());
    m_changed.NotifyAll();
}

// Waits for a message; nothing when the thread is to end.
std::optional<MailBoxMessage> CAsyncCommand::PopMailBox()
{
    CScopedLock lock(m_lock);
    // Quitting is tested before the queue is read, so the worker ends even when messages are left.
    m_changed.Wait(lock, [this] { return m_mustQuit || !m_queue.empty(); });
    if (m_mustQuit)
        return std::nullopt;

    MailBoxMessage message = std::move(m_queue.front());
    m_queue.pop_front();
    TRACE(kTraceLevel, "[%s] AsyncCommand: PopMailBox(): seq=%lu qsize=%zu", m_device->Host(), message.sequence,
          m_queue.size());
    return message;
}

// The caller must hold m_lock.
void CAsyncCommand::ClearMailBox()
{
    m_queue.clear();
    TRACE(kTraceLevel, "[%s] AsyncCommand: ClearMailBox(): size=%zu", m_device->Host(), m_queue.size());
}

void CAsyncCommand::WorkerThread()
{
    while (const std::optional<MailBoxMessage> message = PopMailBox()) {
        // Guard turns an exception into an HRESULT, so one failing command is logged and the
        // worker goes on with the next.
        if (const HRESULT error = com::Guard([&] { Execute(*message); }); FAILED(error))
            LOG_ERROR("AsyncCommand: a command failed: HRESULT 0x%08lX", error);
    }
}

void CAsyncCommand::Execute(const MailBoxMessage& message)
{
    const char* name = message.isSlow ? "ExecuteSlow" : "Execute";
    LOG_DEBUG("AsyncCommand: %s(): command='%s'", name, message.command.c_str());
    // Runs without m_lock, so callers can post during a slow request. An ordinary command gives no
    // time-out of its own.
    const CommandReply reply =
        m_device->GetCommand()->ExecuteAndRead({.path = message.command,
                                                .timeout = message.isSlow ? std::optional(kSlowTimeout) : std::nullopt,
                                                .abort = &m_abort});
    LOG_DEBUG("AsyncCommand: %s(): response='%s'", name, reply.text.c_str());
    // Only a reply that did arrive can show a refusal. The refused command is not sent again, and
    // the new login takes the connector out of Connected, which also clears the messages behind
    // it.
    if (reply.result == CommandResult::Ok && IsSessionRefused(reply.status, reply.text)) {
        LOG_WARNING("AsyncCommand: The recorder refused a command for a session that it does not know.");
        m_connector->HandleSessionExpired();
    }
}

}  // namespace

std::shared_ptr<IiAsyncCommand> CreateAsyncCommand(const ProxyConnectorInit& init)
{
    // The listener and the thread call into the object from other threads, so they are set up only
    // when it is fully constructed.
    auto mailbox = MakeRefCounted<CAsyncCommand>(init);
    mailbox->Initialize();
    return mailbox;
}

}  // namespace tarsk
