#pragma once

#include <optional>

#include "device/ChannelInit.h"
#include "foundation/ThreadHook.h"
#include "foundation/WideText.h"
#include "foundation/com/Com.h"
#include "session/DeviceLock.h"

namespace tarsk {

// The base of the inputs and relays whose state follows the status channel. `Init` is a ChannelInit.
template <class Init, class State>
class CStatusFollower : public com::ObjectRoot, public CThreadHook, private _IiStatusEvents {
protected:
    void StartFollowing(const Init& init)
    {
        m_init = init;
        Attach(init.device->GetCreatorThreadId());
        init.status->AddSink(this);
    }

    void FinalRelease() noexcept override
    {
        if (m_init.status)
            m_init.status->RemoveSink(this);
    }

    const IiProxyData& Device() const noexcept { return *m_init.device; }

    // For trace lines.
    const char* Host() const { return m_init.device->Host(); }
    std::string NarrowName() const { return WideToUtf8(m_init.name); }

    // Unknown until the first report, which therefore always counts as a change.
    std::optional<State> Reported() const
    {
        CScopedLock lock(m_stateLock);
        return m_reported;
    }

    // Gives the state before.
    std::optional<State> Remember(const State& state)
    {
        CScopedLock lock(m_stateLock);
        return std::exchange(m_reported, state);
    }

    Init m_init;

private:
    CCriticalSection m_stateLock;  // reports come without the device lock
    std::optional<State> m_reported;
};

}  // namespace tarsk
