#include <list>

#include "foundation/log/Log.h"
#include "search/IiSearchScheduler.h"
#include "search/SearchRun.h"

namespace tarsk {
namespace {

using std::chrono::milliseconds;

constexpr int kWorkerThreads = 4;

// How long a terminated run may take to give back what it holds on the recorder.
constexpr milliseconds kTimeToTidyUp{2000};

struct SearchJob {
    ComPtr<IiSearchWorker> worker;
    std::shared_ptr<CSearchRun> run;
    Deadline deadline;
};

// Jobs leave the lists by splicing, so that no search is called or released under the lock.
using SearchJobs = std::list<SearchJob>;

class CSearchScheduler final : public IiSearchScheduler, private _IiConnectorEvents {
public:
    explicit CSearchScheduler(std::shared_ptr<IiConnector> connector) : m_connector(std::move(connector)) {}

    void Initialize();
    void PostSearchJob(ComPtr<IiSearchWorker> worker, std::shared_ptr<CSearchRun> run, milliseconds timeout) override;
    void RemoveSearchJob(CSearchRun& run) noexcept override;

private:
    void FinalRelease() noexcept override;
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;

    void SearchWorkerThread();
    std::optional<SearchJobs::iterator> WaitForJob();
    void Finish(SearchJobs::iterator job);

    // A thread instead of the system's timers: it takes any time-out, and no callback can outlive the scheduler.
    void TimerThread();
    bool WaitForDeadline();

    // Terminates the jobs that match, or abandons them if they were terminated long enough ago.
    void EndJobs(const std::function<bool(const SearchJob&)>& matches) noexcept;
    void DoTimeout(SearchJob& active) noexcept;

    const std::shared_ptr<IiConnector> m_connector;

    CCriticalSection m_lock;
    CCondition m_changed;
    SearchJobs m_pending;
    SearchJobs m_active;
    bool m_isConnected = false;
    bool m_hasNewDeadline = false;
    bool m_isShutDown = false;
};

void CSearchScheduler::Initialize()
{
    m_connector->AddSinkAndNotify(this);
    StartThread([this] { TimerThread(); });
    for (int thread = 0; thread < kWorkerThreads; ++thread)
        StartThread([this] { SearchWorkerThread(); });
}

// Every search is an owner, so no job is left by now.
void CSearchScheduler::FinalRelease() noexcept
{
    m_connector->RemoveSink(this);
    CScopedLock lock(m_lock);
    m_isShutDown = true;
    m_changed.NotifyAll();
}

void CSearchScheduler::PostSearchJob(ComPtr<IiSearchWorker> worker, std::shared_ptr<CSearchRun> run,
                                     milliseconds timeout)
{
    SearchJobs job{{std::move(worker), std::move(run), Deadline(timeout)}};
    CScopedLock lock(m_lock);
    m_pending.splice(m_pending.end(), job);
    m_hasNewDeadline = true;
    m_changed.NotifyAll();
}

void CSearchScheduler::RemoveSearchJob(CSearchRun& run) noexcept
{
    EndJobs([&run](const SearchJob& job) { return job.run.get() == &run; });
    run.Terminate();
}

void CSearchScheduler::OnConnectionStateChanged(ConnectorState state, ConnectorResult /*result*/)
{
    LOG_ENTRY();
    CScopedLock lock(m_lock);
    m_isConnected = state == ConnectorState::Connected;
    if (m_isConnected)
        return;
    for (SearchJob& job : m_active)
        DoTimeout(job);
}

void CSearchScheduler::SearchWorkerThread()
{
    while (const std::optional<SearchJobs::iterator> job = WaitForJob()) {
        const SearchJob& taken = **job;
        if (!taken.run->IsSkipped()) {
            if (const HRESULT result = com::Guard([&] { taken.worker->DoSearch(taken.run); }); FAILED(result)) {
                LOG_ERROR("The search has failed. HRESULT=0x%08lX.", result);
                taken.run->Fail();
            }
        }
        Finish(*job);
    }
}

// Nothing at the shutdown.
std::optional<SearchJobs::iterator> CSearchScheduler::WaitForJob()
{
    CScopedLock lock(m_lock);
    m_changed.Wait(lock, [this] { return m_isShutDown || !m_pending.empty(); });
    if (m_isShutDown)
        return std::nullopt;

    const auto job = m_pending.begin();
    m_active.splice(m_active.end(), m_pending, job);
    if (!m_isConnected)
        job->run->Skip();
    return job;
}

// The job leaves the list first, so that no time-out can undo an outcome that the client has seen.
void CSearchScheduler::Finish(SearchJobs::iterator job)
{
    SearchJobs finished;
    {
        CScopedLock lock(m_lock);
        finished.splice(finished.end(), m_active, job);
    }
    job->worker->DoComplete(job->run);
}

void CSearchScheduler::TimerThread()
{
    while (WaitForDeadline())
        EndJobs([](const SearchJob& job) { return job.deadline.HasPassed(); });
}

// False at the shutdown.
bool CSearchScheduler::WaitForDeadline()
{
    CScopedLock lock(m_lock);
    milliseconds nearest = kForever;
    for (const SearchJobs* jobs : {&m_pending, &m_active}) {
        for (const SearchJob& job : *jobs)
            nearest = std::min(nearest, job.deadline.Remaining());
    }
    m_hasNewDeadline = false;
    const auto hasNews = [this] { return m_isShutDown || m_hasNewDeadline; };
    m_changed.Wait(lock, hasNews, nearest);
    return !m_isShutDown;
}

void CSearchScheduler::EndJobs(const std::function<bool(const SearchJob&)>& matches) noexcept
{
    SearchJobs neverBegun;
    {
        CScopedLock lock(m_lock);
        for (SearchJob& job : m_active) {
            if (matches(job))
                DoTimeout(job);
        }
        for (auto next = m_pending.begin(); next != m_pending.end();) {
            if (const auto job = next++; matches(*job))
                neverBegun.splice(neverBegun.end(), m_pending, job);
        }
    }
    for (const SearchJob& job : neverBegun) {
        job.run->Skip();
        job.run->Terminate();
        job.worker->DoComplete(job.run);
    }
}

// The caller holds the lock.
void CSearchScheduler::DoTimeout(SearchJob& active) noexcept
{
    LOG_ENTRY();
    if (!active.run->IsTerminated()) {
        active.run->Terminate();
        active.deadline = Deadline(kTimeToTidyUp);
        m_hasNewDeadline = true;
        m_changed.NotifyAll();
    } else if (active.deadline.HasPassed()) {
        active.run->Abandon();
        active.deadline = Deadline(kForever);
    }
}

}  // namespace

std::shared_ptr<IiSearchScheduler> CreateSearchScheduler(std::shared_ptr<IiConnector> connector)
{
    auto scheduler = MakeRefCounted<CSearchScheduler>(std::move(connector));
    scheduler->Initialize();
    return scheduler;
}

}  // namespace tarsk
