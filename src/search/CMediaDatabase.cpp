/*
 * Carries out changes to a recorder's recordings one at a time on a thread of its own. Queue
 * appends an operation under the queue lock and wakes the worker; WorkerThread takes it out
 * through WaitForOperation, sends it as a web request in Execute and reports the outcome through
 * OnProgress. The lock is not held while a request runs, so callers can go on queueing. Stopping
 * sets a flag for the waiting worker and an event for a running request.
 */
#include <deque>

#include "foundation/Text.h"
#include "search/IiCMediaDatabase.h"
#include "search/SearchReply.h"
#include "transport/IiCommand.h"

namespace tarsk {
namespace {

// Goes into the request only; the later reading of the reply gets the abort event but no time-out
// from here.
constexpr std::chrono::seconds kOperationTimeout{30};

class CMediaDatabase final : public IiCMediaDatabase {
public:
    explicit CMediaDatabase(ProxyConnectorInit init) : m_init(std::move(init)) {}

    void Start()
    {
        StartThread([this] { WorkerThread(); });
    }

    bool Queue(const MediaDatabaseOperation& operation) override;

private:
    void FinalRelease() noexcept override;

    void WorkerThread();
    std::optional<MediaDatabaseOperation> WaitForOperation();
    bool Execute(const MediaDatabaseOperation& operation) const;

    const ProxyConnectorInit m_init;
    // Manual reset keeps it set, so both the request and the reading of the reply see it,
    // whichever comes after the stop.
    CEvent m_abort{ResetMode::Manual};

    // Guards m_queue and m_isStopped; a change to either is followed by a notification on
    // m_changed.
    CCriticalSection m_queueLock;
    CCondition m_changed;
    std::deque<MediaDatabaseOperation> m_queue;
    bool m_isStopped = false;
};

bool CMediaDatabase::Queue(const MediaDatabaseOperation& operation)
{
    // Checked only at this moment. A connection lost later shows up as a failed operation in
    // OnProgress, not here.
    if (!m_init.connector->IsConnected())
        return false;
    CScopedLock lock(m_queueLock);
    m_queue.push_back(operation);
    m_changed.NotifyAll();
    return true;
}

void CMediaDatabase::FinalRelease() noexcept
{
    CScopedLock lock(m_queueLock);
    m_isStopped = true;
    m_changed.NotifyAll();
    m_abort.Set();
}

void CMediaDatabase::WorkerThread()
{
    while (const std::optional<MediaDatabaseOperation> operation = WaitForOperation()) {
        // Anything but S_OK counts as this operation's failure, and the loop goes on with the next
        // one.
        const bool hasSucceeded = com::Guard([&] { return Execute(*operation) ? S_OK : E_FAIL; }) == S_OK;
        Notify(&_IiCMediaDatabaseEvents::OnProgress, operation->transactionId,
               hasSucceeded ? hrSuccess : operation->kind->failure);
    }
}

// Nothing once the worker is stopped.
std::optional<MediaDatabaseOperation> CMediaDatabase::WaitForOperation()
{
    CScopedLock lock(m_queueLock);
    m_changed.Wait(lock, [this] { return m_isStopped || !m_queue.empty(); });
    // Tested before the queue is touched, so a stop wins over operations that still wait.
    if (m_isStopped)
        return std::nullopt;
    // Copied out first, because pop_front destroys the element that front refers to.
    const MediaDatabaseOperation operation = m_queue.front();
    m_queue.pop_front();
    return operation;
}

bool CMediaDatabase::Execute(const MediaDatabaseOperation& operation) const
{
    std::string path = Format(operation.kind->pathFormat, FormatUrlDateTime(TimeTToDate(operation.range.start)).c_str(),
                              FormatUrlDateTime(TimeTToDate(operation.range.end)).c_str(), operation.trackId);
    IiCommand& command = *m_init.device->GetCommand();
    const OpenRequest request =
        command.ExecuteRequest({.path = std::move(path), .timeout = kOperationTimeout, .abort = &m_abort});
    if (request.result != CommandResult::Ok)
        return false;
    // With its header, for the status: a refusal may well hold the letters "OK" somewhere.
    const CommandReply reply = command.ReadCompleteResponse(*request.socket, &m_abort);
    // A reply that is cut short fails the operation even if its text confirms it, so a reported
    // failure does not prove that the recorder changed nothing.
    return reply.result == CommandResult::Ok && !reply.isCutShort && IsConfirmed(reply.text);
}

}  // namespace

std::shared_ptr<IiCMediaDatabase> CreateCMediaDatabase(const ProxyConnectorInit& init)
{
    auto worker = MakeRefCounted<CMediaDatabase>(init);
    worker->Start();
    return worker;
}

}  // namespace tarsk
