#pragma once

#include <cstdint>

#include "search/IiSearchWorker.h"

namespace tarsk {

struct _IiSearchDataSizeEvents {
    // The size of one channel's recordings; the percent stays below 100.
    virtual void OnDataSize(uint32_t percent, uint64_t kilobytes) = 0;

    // The last call of every run. Unless it succeeded, the sizes reported are not the whole.
    virtual void OnDataSizeComplete(bool hasSucceeded) = 0;
};

struct IiSearchDataSizeWorker : IiListenedSearch<_IiSearchDataSizeEvents> {
    // Times in UTC. A mask without any channel of the recorder stands for all of them.
    virtual void SetupSearch(DATE start, DATE end, uint32_t channelMask) = 0;
};

}  // namespace tarsk
