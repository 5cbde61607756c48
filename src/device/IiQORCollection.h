#pragma once

#include "foundation/com/Automation.h"
#include "foundation/com/Object.h"
#include "session/IiProxyData.h"

namespace tarsk {

// Fills a small collection of values, which clients read as IQORCollection. The caller holds the device lock.
struct IiQORCollection : com::Internal {
    // Comes first: clients read under the owner's device lock.
    virtual void SetOwner(std::shared_ptr<IiProxyData> owner) = 0;

    // False when the collection is full.
    virtual bool Add(const VARIANT& value) = 0;

    virtual size_t GetCount() const = 0;
    virtual void Clear() = 0;
};

ComPtr<IiQORCollection> CreateQORCollection();

}  // namespace tarsk
