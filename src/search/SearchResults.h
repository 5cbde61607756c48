// The objects in which the searches hand over what they have found.
#pragma once

#include "foundation/HostObjects.h"
#include "session/IiProxyData.h"

namespace tarsk {

// What a result says of its place among the recordings.
struct ResultPlace {
    std::shared_ptr<IiProxyData> device;
    ComPtr<ITime64> start;
    ComPtr<ITime64> end;
    long trackId = 0;
};

ComPtr<ISearchResult> CreateSearchResult(ResultPlace place, EventTypeEnum type, uint32_t algorithmId);

// The host's property has 32 bits, and saturates.
ComPtr<IDataSizeResult> CreateDataSizeResult(ResultPlace place, uint64_t size);

ComPtr<IVcaConfigSearchResult> CreateVcaConfigSearchResult(ComPtr<ITime64> start, ComPtr<ITime64> end,
                                                           ComPtr<IVcaConfigData> configuration);

// Makes places from the recorder's local seconds. For use on one thread.
class ResultPlaceFactory {
public:
    explicit ResultPlaceFactory(std::shared_ptr<IiProxyData> device);

    ResultPlace Create(long trackId, TimeTRange range);

private:
    std::shared_ptr<IiProxyData> m_device;
    std::shared_ptr<IiTimeConverter> m_timeConverter;
    HostFactory m_times{CLSID_HostTime64};
};

}  // namespace tarsk
