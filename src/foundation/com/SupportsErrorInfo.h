#pragma once

#include "foundation/Win32.h"

namespace tarsk::com {

// ISupportErrorInfo: the thread's error object describes a failure of these interfaces alone. A host that reads it
// after a failure of any other would find one that an earlier call left.
template <class... Interfaces>
class SupportsErrorInfo : public ISupportErrorInfo {
public:
    IUnknown* Find(REFIID iid) noexcept { return iid == __uuidof(ISupportErrorInfo) ? this : nullptr; }

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) noexcept override
    {
        return ((iid == __uuidof(Interfaces)) || ...) ? S_OK : S_FALSE;
    }
};

}  // namespace tarsk::com
