/*
 * Gives the host its access to one recorder's recordings: it creates search and playback sessions
 * and accepts requests to erase, protect or restrict recordings. Such a request is checked and
 * numbered under the device lock and handed to a worker, and the call returns before the recorder
 * has answered. The outcome arrives on the worker's thread, is posted to the thread that created
 * the object and fired there as a progress event. Searches share one scheduler, which is made with
 * the first of them.
 */
#include "foundation/HostObjects.h"
#include "foundation/ThreadHook.h"
#include "foundation/com/Com.h"
#include "foundation/domain/EventIds.h"
#include "foundation/log/Log.h"
#include "search/IiCMediaDatabase.h"
#include "search/IiMediaDatabase.h"
#include "search/Searches.h"
#include "session/DeviceLock.h"
#include "streaming/IiMediaSession.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// Progress is fired once for an operation, at its end, and carries this value after a failure too;
// only the status tells the two apart.
constexpr long kDonePercent = 100;

// The worker's queue keeps a pointer to the kind, so these objects need static storage. Each path
// must take two strings and a long, in the order start, end, channel, because the worker formats
// all of them with the same arguments.
constexpr OperationKind kErase{
    "cgi-bin/FileManager.cgi?action=removeConditionList&condition[0].StartTime=%s&condition[0].EndTime=%s"
    "&condition[0].Channel[0]=%ld&condition[0].Types[0]=RecordRestrict",
    hrEraseFailed, &UserRights::canErase, mdErase};
constexpr OperationKind kProtect{"cgi-bin/FileManager.cgi?action=addConditionList&condition[0].Types[0]=RecordProtect"
                                 "&condition[0].StartTime=%s&condition[0].EndTime=%s&condition[0].Channel[0]=%ld",
                                 hrProtectFailed, &UserRights::canProtect, mdProtect};
// Shares its failure status with kProtect, so a host has to tell the two apart by the transaction
// id.
constexpr OperationKind kUnprotect{
    "cgi-bin/FileManager.cgi?action=cancelConditionList&condition[0].Types[0]=RecordProtect"
    "&condition[0].StartTime=%s&condition[0].EndTime=%s&condition[0].Channel[0]=%ld",
    hrProtectFailed, &UserRights::canUnprotect, mdUnprotect};
constexpr OperationKind kRestrict{"cgi-bin/FileManager.cgi?action=addConditionList&condition[0].Types[0]=RecordRestrict"
                                  "&condition[0].StartTime=%s&condition[0].EndTime=%s&condition[0].Channel[0]=%ld",
                                  hrRestrictFailed, &UserRights::canRestrict, mdRestrict};
constexpr OperationKind kUnrestrict{
    "cgi-bin/FileManager.cgi?action=cancelConditionList&condition[0].Types[0]=RecordRestrict"
    "&condition[0].StartTime=%s&condition[0].EndTime=%s&condition[0].Channel[0]=%ld",
    hrRestrictFailed, &UserRights::canUnrestrict, mdUnrestrict};

// The host's view of one recorder's recordings.
class CoMediaDatabase final : public com::Object<com::Dual<IMediaDatabase>, com::Dual<IMediaDatabase2>, IiMediaDatabase,
                                                 com::Events<_IMediaDatabaseEvents>, com::ClassInfo>,
                              public CThreadHook,
                              private _IiCMediaDatabaseEvents {
public:
    explicit CoMediaDatabase(const ProxyConnectorInit& init);

    HRESULT CreateSearchSession(SearchTypeEnum type, ISearchSession** session) noexcept override;
    HRESULT GetMediaSession(long trackId, IPlaybackController* controller, IMediaSession** session) noexcept override;
    HRESULT get_Capabilities(long* capabilities) noexcept override;
    HRESULT PerformAuthentication(ITime64* start, ITime64* end, long* transactionId) noexcept override;
    // An operation that has been queued cannot be withdrawn by the host.
    HRESULT CancelOperation(long /*transactionId*/) noexcept override { return E_FAIL; }

    // This method and the four after it differ only in the kind they pass on; the occurrence is
    // ignored.
    HRESULT EraseTrack(long trackId, ITime64* start, ITime64* end, long /*occurrence*/,
                       long* transactionId) noexcept override
    {
        return QueueOperation(kErase, trackId, start, end, transactionId);
    }
    HRESULT ProtectTrack(long trackId, ITime64* start, ITime64* end, long /*occurrence*/,
                         long* transactionId) noexcept override
    {
        return QueueOperation(kProtect, trackId, start, end, transactionId);
    }
    HRESULT UnprotectTrack(long trackId, ITime64* start, ITime64* end, long /*occurrence*/,
                           long* transactionId) noexcept override
    {
        return QueueOperation(kUnprotect, trackId, start, end, transactionId);
    }
    HRESULT RestrictTrack(long trackId, ITime64* start, ITime64* end, long /*occurrence*/,
                          long* transactionId) noexcept override
    {
        return QueueOperation(kRestrict, trackId, start, end, transactionId);
    }
    HRESULT UnrestrictTrack(long trackId, ITime64* start, ITime64* end, long /*occurrence*/,
                            long* transactionId) noexcept override
    {
        return QueueOperation(kUnrestrict, trackId, start, end, transactionId);
    }

    ComPtr<IiSearchDataSizeWorker> CreateDataSizeSearch() override;
    ComPtr<IiSearchEventLogWorker> CreateEventLogSearch(SearchTypeEnum type) override;
    SearchLimits GetSearchLimits() const override;
    void SetSearchLimits(const SearchLimits& limits) override;

private:
    REFCLSID ClassId() const noexcept override { return CLSID_CoMediaDatabase; }
    // The worker was given a plain pointer to this object, which must leave its list before the
    // object goes. Results that come later no longer reach the host.
    void FinalRelease() noexcept override { m_worker->RemoveSink(this); }

    ComPtr<ISearchSession> CreateSearch(SearchTypeEnum type);
    SearchInit PrepareSearch(SearchTypeEnum type, const char* name);

    HRESULT QueueOperation(const OperationKind& kind, long trackId, ITime64* start, ITime64* end, long* transactionId);
    void OnProgress(long transactionId, LumoraHresultEnum status) override;
    void HookProgress(long transactionId, LumoraHresultEnum status);

    // Ties the posted message to HookProgress, so the arguments that OnProgress posts must match
    // that method's parameters.
    static inline const HookMessageEntry kProgress{"WM_MEDIADATABASE_PROGRESSEVENT", &CoMediaDatabase::HookProgress};

    const ProxyConnectorInit m_init;
    const std::shared_ptr<IiCMediaDatabase> m_worker;
    // Unsigned, so that counting past the largest value wraps to 0. Ids from 0x80000000 on reach
    // the host as negative numbers, and hosts should only compare them for equality.
    DWORD m_lastTransactionId = GetTickCount();  // under the device lock

    // Guards m_scheduler and m_limits. The device lock cannot serve for this, since the plug-in's
    // own searches are created without it.
    CCriticalSection m_schedulerLock;
    std::shared_ptr<IiSearchScheduler> m_scheduler;  // null until the first search
    SearchLimits m_limits;
};

// The hook is bound to the thread that runs this constructor, which is therefore the one that
// fires the events. The worker's thread already runs before AddSink, but no result can be missed,
// as nothing can be queued until the constructor is done.
CoMediaDatabase::CoMediaDatabase(const ProxyConnectorInit& init)
    : CThreadHook(GetCurrentThreadId()), m_init(init), m_worker(CreateCMediaDatabase(init))
{
    m_worker->AddSink(this);
}

HRESULT CoMediaDatabase::CreateSearchSession(SearchTypeEnum type, ISearchSession** session) noexcept
{
    return Locked(*m_init.device, [&] {
        const HRESULT result = com::ReturnFrom(session, [&] { return CreateSearch(type); });
        // A null session without an error means that the type is not served or the user lacks the
        // right; the host gets E_NOTIMPL for both.
        return SUCCEEDED(result) && !*session ? E_NOTIMPL : result;
    });
}

// Null for a type that is not served, or not for this user.
ComPtr<ISearchSession> CoMediaDatabase::CreateSearch(SearchTypeEnum type)
{
    switch (type) {
    case steTimeline:
    case steContinuousTimeline: return CreateSearchTimeline(PrepareSearch(type, "Timeline"));
    case steEvent: return CreateSearchEvent(PrepareSearch(type, "Event"));
    case steTrack: return CreateSearchTrack(PrepareSearch(type, "Track"));
    case steVca: return CreateSearchSmart(PrepareSearch(type, "Smart"));
    case steVcaConfig: return CreateSearchVcaConfig(PrepareSearch(type, "Vca config"));
    // May be null for want of the export right, and has to stay null here for CreateSearchSession
    // to answer with E_NOTIMPL. The event log search below checks no right.
    case steDataSize: return CreateDataSizeSearch().TryAs<ISearchSession>();
    case steEventLog:
    case steContinuousEventLog: return CreateEventLogSearch(type).As<ISearchSession>();
    default: LOG_OPERATE("Create search session, search type:%s", ""); return nullptr;
    }
}

ComPtr<IiSearchDataSizeWorker> CoMediaDatabase::CreateDataSizeSearch()
{
    // Comes before PrepareSearch, so a refused search neither writes the log line nor creates the
    // scheduler.
    if (!m_init.device->GetUserRights().canExport)
        return nullptr;
    return CreateSearchDataSize(PrepareSearch(steDataSize, "Datasize"));
}

ComPtr<IiSearchEventLogWorker> CoMediaDatabase::CreateEventLogSearch(SearchTypeEnum type)
{
    return CreateSearchEventLog(PrepareSearch(type, "Event log"));
}

// Collects what a new search needs. The scheduler is created under the lock, so two first searches
// on different threads still end up with the same one, and the result is built before the lock is
// released, so the limits are not read halfway through a change.
SearchInit CoMediaDatabase::PrepareSearch(SearchTypeEnum type, const char* name)
{
    LOG_OPERATE("Create search session, search type:%s", name);
    CScopedLock lock(m_schedulerLock);
    if (!m_scheduler)
        m_scheduler = CreateSearchScheduler(m_init.connector);
    return {m_init, m_scheduler, type, m_limits};
}

SearchLimits CoMediaDatabase::GetSearchLimits() const
{
    CScopedLock lock(m_schedulerLock);
    return m_limits;
}

void CoMediaDatabase::SetSearchLimits(const SearchLimits& limits)
{
    CScopedLock lock(m_schedulerLock);
    m_limits = limits;
}

HRESULT CoMediaDatabase::GetMediaSession(long trackId, IPlaybackController* controller,
                                         IMediaSession** session) noexcept
{
    return Locked(*m_init.device, [&] { return CreateMediaSession(m_init, trackId, controller, session); });
}

HRESULT CoMediaDatabase::get_Capabilities(long* capabilities) noexcept
{
    return Locked(*m_init.device, [&] {
        const UserRights rights = m_init.device->GetUserRights();
        long granted = 0;
        // Combines the capability bits of the operations whose right the user has: with canErase
        // and canProtect alone, the result is mdErase | mdProtect. A new kind has to be added to
        // this list to be announced to the host.
        for (const OperationKind& kind : {kErase, kProtect, kUnprotect, kRestrict, kUnrestrict}) {
            if (rights.*kind.right)
                granted |= kind.capability;
        }
        return com::Return(capabilities, granted);
    });
}

HRESULT CoMediaDatabase::PerformAuthentication(ITime64* start, ITime64* end, long* transactionId) noexcept
{
    // No authentication takes place: the call fails in either case, and the pointers only decide
    // the error code.
    return start && end && transactionId ? E_UNEXPECTED : E_POINTER;
}

// S_OK means only that the operation is queued; whether the recorder accepted it comes with the
// progress event. After any other result no event follows. Channel 0 is valid.
HRESULT CoMediaDatabase::QueueOperation(const OperationKind& kind, long trackId, ITime64* start, ITime64* end,
                                        long* transactionId)
{
    if (trackId < 0 || !start || !end || !transactionId)
        return E_INVALIDARG;
    return Locked(*m_init.device, [&] {
        // The id is written before the operation is queued, so the worker cannot finish it before
        // the caller's variable is set. It is also used up when the right is missing or the queue
        // refuses, so a written id alone does not mean that an operation is under way.
        const auto id = static_cast<long>(++m_lastTransactionId);
        *transactionId = id;
        // Checked for each call, whatever get_Capabilities told the host earlier.
        if (!(m_init.device->GetUserRights().*kind.right))
            return E_ACCESSDENIED;

        // The worker puts these times into the request as they are, so the change from UTC to the
        // recorder's clock without DST has to happen here.
        const std::shared_ptr<IiTimeConverter> converter = m_init.device->GetTimeConverter();
        const TimeTRange range{converter->UtcToDeviceTimeNoDst(UtcOf(*start)),
                               converter->UtcToDeviceTimeNoDst(UtcOf(*end))};
        return m_worker->Queue({&kind, trackId, range, id}) ? S_OK : E_FAIL;
    });
}

// Runs on the worker's thread, so it only posts the result and leaves the call into the host to
// HookProgress.
void CoMediaDatabase::OnProgress(long transactionId, LumoraHresultEnum status)
{
    PostMessage(kProgress, transactionId, status);
}

void CoMediaDatabase::HookProgress(long transactionId, LumoraHresultEnum status)
{
    Fire<_IMediaDatabaseEvents>(MediaDatabaseEvents::Progress, transactionId, kDonePercent, status);
}

}  // namespace

ComPtr<IiMediaDatabase> CreateMediaDatabase(const ProxyConnectorInit& init)
{
    return com::Make<CoMediaDatabase>(init);
}

}  // namespace tarsk
