#pragma once

#include <memory>

#include "foundation/Sync.h"

struct ssl_ctx_st;

namespace tarsk {

// The TLS client settings of one device, which trust the roots of the system's ROOT store. Reading that store is
// slow, so it is done at the first connection and not for each. Any thread may call it.
class CTlsContext {
public:
    // Null when none can be made.
    std::shared_ptr<ssl_ctx_st> Get();

    // After a certificate was refused: its root may have been installed by the next attempt.
    void Forget() noexcept;

private:
    CCriticalSection m_lock;
    std::shared_ptr<ssl_ctx_st> m_context;
};

}  // namespace tarsk
