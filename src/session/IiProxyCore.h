#pragma once

#include "foundation/com/Object.h"

#include "qor.h"

namespace tarsk {

// The host's core services. Each gives null when the core is not started or the host makes nothing.
struct IiProxyCore : com::Internal {
    virtual ComPtr<IBuffer> CreateBuffer() = 0;
    virtual ComPtr<ILiveDataStream> CreateLiveDataStream(IDataStream& stream) = 0;
};

ComPtr<IUnknown> CreateProxyCore();

// The one that the host has created; null when there is none.
ComPtr<IiProxyCore> GetProxyCore() noexcept;

}  // namespace tarsk
