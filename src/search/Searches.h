// The seven searches. Each object is also an ISearchSession.
#pragma once

#include "search/IiSearchDataSizeWorker.h"
#include "search/IiSearchEventLogWorker.h"
#include "search/IiSearchScheduler.h"
#include "search/SearchLimits.h"

namespace tarsk {

struct SearchInit : ProxyConnectorInit {
    std::shared_ptr<IiSearchScheduler> scheduler;
    SearchTypeEnum type{};
    SearchLimits limits;
};

ComPtr<IiSearchDataSizeWorker> CreateSearchDataSize(const SearchInit& init);
ComPtr<ISearchSession> CreateSearchEvent(const SearchInit& init);
ComPtr<IiSearchEventLogWorker> CreateSearchEventLog(const SearchInit& init);
ComPtr<ISearchSession> CreateSearchSmart(const SearchInit& init);
ComPtr<ISearchSession> CreateSearchTimeline(const SearchInit& init);
ComPtr<ISearchSession> CreateSearchTrack(const SearchInit& init);
ComPtr<ISearchSession> CreateSearchVcaConfig(const SearchInit& init);

}  // namespace tarsk
