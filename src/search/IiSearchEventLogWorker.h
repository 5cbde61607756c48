#pragma once

#include "search/IiSearchWorker.h"

#include "qor.h"

namespace tarsk {

struct EventLogItem {
    DATE time = 0;  // UTC
    LogItemEnum type = LOG_UNDEFINED;
    long param1 = -1;  // the recorder's record number
    long param2 = -1;
    bool isEnd = false;
};

// The last item of every run, also of one that failed, was stopped or found the recorder disconnected.
inline constexpr EventLogItem kEventLogEnd{.isEnd = true};

struct _IiSearchEventLogEvents {
    // A listener that cannot take the item throws, which fails the run.
    virtual void OnEventLogItem(const EventLogItem& item) = 0;
};

struct IiSearchEventLogWorker : IiListenedSearch<_IiSearchEventLogEvents> {
    // Times in UTC.
    virtual void SetupSearch(DATE start, DATE end) = 0;
};

}  // namespace tarsk
