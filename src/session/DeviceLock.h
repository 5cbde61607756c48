// How a COM method of one recorder's objects runs: under that recorder's device lock, with an exception turned into
// its HRESULT. Workers never take the device lock (see the lock order in the architecture document).
#pragma once

#include <utility>

#include "foundation/com/Com.h"
#include "session/IiProxyData.h"

namespace tarsk {

// The body of a COM method. A body without a result gives S_OK.
template <class Body>
HRESULT Locked(const IiProxyData& device, Body&& body) noexcept
{
    CScopedLock lock(device.GetDeviceLock());
    return com::Guard(std::forward<Body>(body));
}

// A getter: hands out the value, read under the lock. A null out-parameter gives E_POINTER.
template <class Out, class Value>
HRESULT ReturnLocked(const IiProxyData& device, Out* out, const Value& value) noexcept
{
    CScopedLock lock(device.GetDeviceLock());
    return com::Return(out, value);
}

}  // namespace tarsk
