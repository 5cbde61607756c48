#pragma once

#include "foundation/com/Com.h"
#include "foundation/domain/Channels.h"
#include "search/SearchLogTexts.h"
#include "search/SearchRun.h"
#include "search/Searches.h"
#include "session/DeviceLock.h"
#include "transport/IiCommand.h"

namespace tarsk {

// What all searches share: the filters, and the course of a run. A search itself adds DoSearch.
class CSearchSession : public com::Object<com::Dual<ISearchSession>, IiSearchWorker> {
public:
    HRESULT get_Type(SearchTypeEnum* type) noexcept override;
    HRESULT put_StringFilter(BSTR /*text*/) noexcept override { return S_OK; }
    HRESULT get_StringFilter(BSTR* text) noexcept override { return com::Return(text, L""); }
    HRESULT put_TimelineGranularity(long /*seconds*/) noexcept override { return S_OK; }
    HRESULT get_TimelineGranularity(long* seconds) noexcept override { return com::Return(seconds, 1); }
    HRESULT put_StartTimeFilter(ITime64* time) noexcept override;
    HRESULT get_StartTimeFilter(ITime64** time) noexcept override;
    HRESULT put_EndTimeFilter(ITime64* time) noexcept override;
    HRESULT get_EndTimeFilter(ITime64** time) noexcept override;
    HRESULT AddEventFilter(EventTypeEnum type) noexcept override;
    HRESULT AddIdentifierFilter(long trackId) noexcept override;
    HRESULT put_FirstAndLastOnly(long isOn) noexcept override;
    HRESULT get_FirstAndLastOnly(long* isOn) noexcept override;
    HRESULT ClearEventFilter() noexcept override;
    HRESULT ClearIdentifierFilter() noexcept override;
    HRESULT Start(long timeout) noexcept override;
    HRESULT Stop() noexcept override;
    HRESULT get_IsComplete(VARIANT_BOOL* isComplete) noexcept override;
    HRESULT put_VcaConfigDataFilter(IVcaConfigData* /*config*/) noexcept override { return S_OK; }
    HRESULT get_VcaConfigDataFilter(IVcaConfigData** config) noexcept override;

    void DoComplete(const std::shared_ptr<CSearchRun>& run) noexcept override;

protected:
    CSearchSession(SearchInit init, const char* name, const SearchLogTexts& texts);

    // These four are called with the session's lock held.
    virtual void SelectChannel(uint32_t channel) { m_filters.channelMask |= Bit(channel); }
    virtual bool AcceptsStart(const CSearchRun& last) const { return last.IsCompleted() || last.IsTerminated(); }
    virtual void OnStarted(const SearchQuery& /*query*/) {}
    virtual bool ReportOutcome(const CSearchRun& run) const;

    // What the plug-in's own components do instead of the members above, without the device lock.
    void SetWindow(DATE startUtc, DATE endUtc);
    // E_INVALIDARG for a window that does not end after its start, which nothing could be found in.
    HRESULT StartRun(long timeout);
    void StopRun() noexcept;

    // Whether the client has stopped this run and started another.
    bool IsSuperseded(const CSearchRun& run) const noexcept;

    IiProxyData& Device() const noexcept { return *m_init.device; }
    CommandReply Request(std::string path, const CEvent& abort) const;

    // The reply with its header, whose length tells a last line that lacks its end from one that was cut short.
    // Unreadable without a header.
    CommandReply RequestWhole(std::string path, const CEvent& abort) const;

    // For a run between its rounds: whether only the scheduler holds this session, the client having let go without
    // Stop. Nobody can reach the session again then.
    bool IsLeftToTheScheduler() noexcept;

    // The "&condition.StartTime=…&condition.EndTime=…" of a request, for a range in the recorder's local seconds.
    static std::string TimeConditions(TimeTRange range);

    // The body of a COM member that reads or changes the filters: under the device lock, then the session's.
    template <class Body>
    HRESULT SessionLocked(Body&& body) noexcept
    {
        return Locked(Device(), [&] {
            CScopedLock lock(m_sessionLock);
            return body();
        });
    }

    const SearchInit m_init;
    const std::shared_ptr<IiTimeConverter> m_timeConverter;
    const char* const m_name;
    const SearchLogTexts& m_texts;

    CCriticalSection m_sessionLock;
    SearchFilters m_filters;

private:
    SearchQuery MakeQuery();
    std::chrono::milliseconds ToTimeLimit(long timeout) const;

    std::shared_ptr<CSearchRun> m_run;  // the latest; before the first Start, one that is completed
};

}  // namespace tarsk
