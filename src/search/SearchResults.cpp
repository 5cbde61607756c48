/*
 * Wraps what a search has found in read-only COM objects for the host. A ResultPlaceFactory first
 * turns a track and a range of the recorder's local seconds into a place with host times in UTC.
 * That place is then moved into a search result or a data size result, whose getters answer
 * through ReturnLocked with the device. The configuration result has no place, and returns its
 * pointers without a device.
 */
#include "search/SearchResults.h"

#include <algorithm>
#include <limits>

#include "foundation/com/Com.h"
#include "session/DeviceLock.h"

namespace tarsk {
namespace {

// The shared pointer in the place keeps the device alive for as long as a client holds the result,
// even after the session is gone. Device() dereferences it unchecked, so the place must come with
// a device; a default ResultPlace has none.
template <class Interface>
class CPlacedResult : public com::Object<com::Dual<Interface>> {
public:
    explicit CPlacedResult(ResultPlace place) : m_place(std::move(place)) {}

    HRESULT get_StartTime(ITime64** time) noexcept override { return ReturnLocked(Device(), time, m_place.start); }
    HRESULT get_EndTime(ITime64** time) noexcept override { return ReturnLocked(Device(), time, m_place.end); }
    HRESULT get_TrackID(long* trackId) noexcept override { return ReturnLocked(Device(), trackId, m_place.trackId); }

protected:
    const IiProxyData& Device() const noexcept { return *m_place.device; }

private:
    const ResultPlace m_place;
};

class CoSearchResult final : public CPlacedResult<ISearchResult> {
public:
    CoSearchResult(ResultPlace place, EventTypeEnum type, uint32_t algorithmId)
        : CPlacedResult(std::move(place)), m_type(type), m_algorithmId(algorithmId)
    {
    }

    HRESULT get_EventType(EventTypeEnum* type) noexcept override { return ReturnLocked(Device(), type, m_type); }
    HRESULT get_Text(BSTR* text) noexcept override { return ReturnLocked(Device(), text, L""); }
    HRESULT get_AlgorithmID(long* id) noexcept override { return ReturnLocked(Device(), id, m_algorithmId); }

private:
    const EventTypeEnum m_type;
    const uint32_t m_algorithmId;
};

class CoDataSizeResult final : public CPlacedResult<IDataSizeResult> {
public:
    // Clamped here so that the value fits the long of get_DataSize, which has 32 bits on Windows:
    // a size of 3000000000 is reported as 2147483647, not as a negative number.
    CoDataSizeResult(ResultPlace place, uint64_t size)
        : CPlacedResult(std::move(place)), m_size(std::min<uint64_t>(size, std::numeric_limits<long>::max()))
    {
    }

    HRESULT get_DataSize(long* size) noexcept override { return ReturnLocked(Device(), size, m_size); }
    HRESULT get_ResultCode(LumoraHresultEnum* code) noexcept override
    {
        return ReturnLocked(Device(), code, hrSuccess);
    }

private:
    const uint64_t m_size;
};

class CVcaConfigSearchResult final : public com::Object<com::Dual<IVcaConfigSearchResult>> {
public:
    CVcaConfigSearchResult(ComPtr<ITime64> start, ComPtr<ITime64> end, ComPtr<IVcaConfigData> configuration)
        : m_start(std::move(start)), m_end(std::move(end)), m_configuration(std::move(configuration))
    {
    }

    HRESULT get_ConfigStartTime(ITime64** time) noexcept override { return com::Return(time, m_start); }
    HRESULT get_ConfigEndTime(ITime64** time) noexcept override { return com::Return(time, m_end); }
    HRESULT get_Configuration(IVcaConfigData** config) noexcept override
    {
        return com::Return(config, m_configuration);
    }

private:
    const ComPtr<ITime64> m_start;
    const ComPtr<ITime64> m_end;
    const ComPtr<IVcaConfigData> m_configuration;
};

}  // namespace

ComPtr<ISearchResult> CreateSearchResult(ResultPlace place, EventTypeEnum type, uint32_t algorithmId)
{
    return com::Make<CoSearchResult>(std::move(place), type, algorithmId);
}

ComPtr<IDataSizeResult> CreateDataSizeResult(ResultPlace place, uint64_t size)
{
    return com::Make<CoDataSizeResult>(std::move(place), size);
}

ComPtr<IVcaConfigSearchResult> CreateVcaConfigSearchResult(ComPtr<ITime64> start, ComPtr<ITime64> end,
                                                           ComPtr<IVcaConfigData> configuration)
{
    return com::Make<CVcaConfigSearchResult>(std::move(start), std::move(end), std::move(configuration));
}

// The converter is fetched through m_device, since the parameter has been moved from by then. This
// relies on m_device being declared before m_timeConverter.
ResultPlaceFactory::ResultPlaceFactory(std::shared_ptr<IiProxyData> device)
    : m_device(std::move(device)), m_timeConverter(m_device->GetTimeConverter())
{
}

// Both times come from the one m_times factory, which is why a ResultPlaceFactory must stay on one
// thread.
ResultPlace ResultPlaceFactory::Create(long trackId, TimeTRange range)
{
    return {m_device, CreateHostTime(m_times, m_timeConverter->DeviceTimeToUtcNoDst(range.start)),
            CreateHostTime(m_times, m_timeConverter->DeviceTimeToUtcNoDst(range.end)), trackId};
}

}  // namespace tarsk
