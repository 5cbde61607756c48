#pragma once

#include <memory>

#include "foundation/HostObjects.h"

namespace tarsk {

// The trace channel behind TRACE and TRACE_ERROR, whose level is kept by a component of the host.
// It is open for as long as the pointer from Create is held.
class CRL_Logger {
public:
    static std::shared_ptr<CRL_Logger> Create();
    static std::shared_ptr<CRL_Logger> GetInstance() noexcept;

    void SetLevel(unsigned level) noexcept;
    bool Admits(unsigned level) const noexcept;

private:
    const ComPtr<IHostTraceLevel> m_level = TryCreateHostObject<IHostTraceLevel>(CLSID_HostTraceLevel);
    const ComPtr<IUnknown> m_trace = TryCreateHostObject<IUnknown>(CLSID_HostTraceObject);
};

}  // namespace tarsk
