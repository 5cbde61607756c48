// The device proxy's IVelmoraControl: what only this family of recorders has.
#include "proxy/Proxy.h"

#include "export/IiArchiveWriter.h"
#include "foundation/WideText.h"
#include "foundation/domain/EventIds.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

enum UserRightsBit : long { kReplayRight = 1, kSearchRight = 2, kExportRight = 4, kAcknowledgeAlarmsRight = 8 };

long RightsMask(const UserRights& rights)
{
    return (rights.replayChannelMask != 0 ? kReplayRight : 0L) | (rights.canSearch ? kSearchRight : 0L) |
           (rights.canExport ? kExportRight : 0L) | (rights.canAcknowledgeAlarms ? kAcknowledgeAlarmsRight : 0L);
}

}  // namespace

HRESULT CoProxy::get_UserIndex(long* index) noexcept
{
    const HRESULT result = ReturnWhileConnected(index, [this] { return m_device->GetLoginData()->userIndex; });
    if (SUCCEEDED(result))
        LOG_OPERATE("User index=%ld.", *index);
    return result;
}

HRESULT CoProxy::get_UserLevel(UserLevelEnum* level) noexcept
{
    const HRESULT result = ReturnWhileConnected(level, [this] { return m_device->GetLoginData()->userLevel; });
    if (SUCCEEDED(result))
        LOG_OPERATE("User level=%d.", *level);
    return result;
}

HRESULT CoProxy::get_UserRights(long* rights) noexcept
{
    const HRESULT result = ReturnWhileConnected(rights, [this] { return RightsMask(m_device->GetUserRights()); });
    if (SUCCEEDED(result))
        LOG_OPERATE("User rights=%ld.", *rights);
    return result;
}

HRESULT CoProxy::get_HddInfo(HddInfo* info) noexcept
{
    return ReturnWhileConnected(info, []() -> HddInfo { TARSK_THROW(E_NOTIMPL); });
}

HRESULT CoProxy::get_DVRTimeOffset(long* seconds) noexcept
{
    const HRESULT result = ReturnWhileConnected(seconds, [this] { return m_device->GetTimeOffset(); });
    if (SUCCEEDED(result))
        LOG_OPERATE("Time offset=%ld.", *seconds);
    return result;
}

HRESULT CoProxy::get_DVRTimeUtc(DATE* time) noexcept
{
    const HRESULT result = ReturnWhileConnected(time, [this] { return m_connector->GetDeviceTimeUtc(); });
    if (SUCCEEDED(result))
        com::Guard([&] { LOG_OPERATE("Time utc=%s.", FormatDateTime(*time, true).c_str()); });
    return result;
}

HRESULT CoProxy::GetUserNameAt(short index, BSTR* name) noexcept
{
    return Locked(*m_device,
                  [&] { return com::Return(name, Utf8ToWide(m_device->GetUserNameAt(static_cast<uint32_t>(index)))); });
}

HRESULT CoProxy::GetCovertCameraStatus(short camera, VARIANT_BOOL* isCovert) noexcept
{
    return Locked(*m_device, [&] {
        const std::optional<ChannelFacts> channel = m_device->FindChannel(static_cast<uint32_t>(camera));
        return com::Return(isCovert, channel && channel->isCovert);
    });
}

HRESULT CoProxy::GetEventLogList(DATE start, DATE end) noexcept
{
    return StartEventLogSearch(steEventLog, start, end);
}

HRESULT CoProxy::GetContinuousEventLogList(DATE start, DATE end) noexcept
{
    return StartEventLogSearch(steContinuousEventLog, start, end);
}

HRESULT CoProxy::AbortEventLogList() noexcept
{
    return Locked(*m_device, [&] { StopEventLogSearch(); });
}

HRESULT CoProxy::StartEventLogSearch(SearchTypeEnum type, DATE start, DATE end)
{
    return Locked(*m_device, [&] {
        // As a search refuses it, but before the running list is stopped.
        if (start >= end)
            return E_INVALIDARG;
        if (!m_mediaDatabase && !m_connector)
            return E_UNEXPECTED;

        StopEventLogSearch();
        const ComPtr<IiMediaDatabase>& database = EnsureMediaDatabase();
        m_eventLogItems.SetLimits(database->GetSearchLimits().events);
        m_eventLogSearch = database->CreateEventLogSearch(type);
        m_eventLogSearch->SetupSearch(start, end);
        m_eventLogSearch->AddSink(this);
        m_eventLogSearch->StartSearch();
        return S_OK;
    });
}

// The listener leaves first: the end item of a stopped list would pass for that of the next one.
void CoProxy::StopEventLogSearch() noexcept
{
    if (const auto search = std::exchange(m_eventLogSearch, nullptr)) {
        search->RemoveSink(this);
        search->StopSearch();
    }
}

// An item that cannot wait for the client fails the list, whose end item the client then gets all the same.
void CoProxy::OnEventLogItem(const EventLogItem& item)
{
    if (item.isEnd) {
        m_eventLogItems.PushLast(item);
        return;
    }
    if (m_eventLogItems.Push(item) == PushResult::Queued)
        return;
    LOG_ERROR("Event log: Failed, for the client thread does not take its items, and no more can wait.");
    TARSK_THROW(HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_QUOTA));
}

void CoProxy::HookEventLogItem()
{
    m_eventLogItems.Deliver([this](const EventLogItem& item) {
        Fire<_IVelmoraEvents>(VelmoraEvents::EventLogItem, item.time, item.type, item.param1, item.param2, item.isEnd);
    });
}

// The recorder's web page logs in with what the URL holds, so the URL is a secret and is never logged.
HRESULT CoProxy::GetExportURL(DATE start, DATE end, BSTR* url) noexcept
{
    return Locked(*m_device, [&] {
        if (!url)
            return E_POINTER;
        *url = nullptr;
        const std::shared_ptr<const LoginData> login = m_device->GetLoginData();
        if (!login->rights.canExport)
            return E_NOTIMPL;

        return ReturnWhileConnected(url, [&] {
            const auto seconds = [converter = m_device->GetTimeConverter()](DATE utc) {
                return static_cast<int32_t>(converter->UtcToDeviceTime(utc).seconds);
            };
            // The recorder serves its pages where the URL points, with TLS for HTTPS.
            const CURL& device = m_device->GetUrl();
            return AnsiToWide(Format("%s://%s:%d/login.html?username=%s&password=%s&export_start=%d&export_end=%d",
                                     device.https ? "https" : "http", m_device->Host(), device.port,
                                     login->base64UserName.c_str(), login->base64Password.c_str(), seconds(start),
                                     seconds(end)));
        });
    });
}

HRESULT CoProxy::GetArchiveWriter(IArchiveWriter** writer) noexcept
{
    LOG_ENTRY();
    return ReturnWhileConnected(writer, [this] {
        return CreateArchiveWriter({{m_device, m_connector}, EnsureMediaDatabase()});
    });
}

// Without the device lock, so it answers also while another thread is inside Connect.
HRESULT CoProxy::GetKestrStatus(VARIANT_BOOL* status) noexcept
{
    CScopedLock lock(m_reportLock);
    return com::Return(status, m_connector && m_connector->HasQjFlag());
}

}  // namespace tarsk
