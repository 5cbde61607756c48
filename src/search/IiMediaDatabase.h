#pragma once

#include "search/IiSearchDataSizeWorker.h"
#include "search/IiSearchEventLogWorker.h"
#include "search/SearchLimits.h"
#include "session/IiConnector.h"

namespace tarsk {

// The searches that the plug-in runs for itself. Neither member takes the device lock; both may throw.
struct IiMediaDatabase : com::Internal {
    // Null for a user without the export right.
    virtual ComPtr<IiSearchDataSizeWorker> CreateDataSizeSearch() = 0;

    // `type` is steEventLog or steContinuousEventLog.
    virtual ComPtr<IiSearchEventLogWorker> CreateEventLogSearch(SearchTypeEnum type) = 0;

    // For the searches that are created from now on.
    virtual SearchLimits GetSearchLimits() const = 0;
    virtual void SetSearchLimits(const SearchLimits& limits) = 0;
};

// The object is also the host's IMediaDatabase, and fires its events on the calling thread.
ComPtr<IiMediaDatabase> CreateMediaDatabase(const ProxyConnectorInit& init);

}  // namespace tarsk
