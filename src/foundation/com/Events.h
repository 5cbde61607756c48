// Connection points. Sinks are called without any lock, so they may call back, connect and disconnect.
#pragma once

#include <array>
#include <list>
#include <memory>
#include <vector>

#include "foundation/Sync.h"
#include "foundation/com/Automation.h"

namespace tarsk {
class CThreadHook;
}

namespace tarsk::com {

// Has an identity of its own, but lives and dies with its container.
class ConnectionPoint final : public IConnectionPoint {
public:
    struct Connection {
        DWORD cookie;
        ComPtr<IUnknown> sink;  // points to the source interface
    };
    using Connections = std::shared_ptr<const std::vector<Connection>>;

    ConnectionPoint(IConnectionPointContainer& container, REFIID source, bool isDispatch);

    REFIID Source() const noexcept { return m_source; }
    Connections Snapshot() const noexcept;

    HRESULT QueryInterface(REFIID iid, void** object) noexcept override;
    ULONG AddRef() noexcept override { return m_container.AddRef(); }
    ULONG Release() noexcept override { return m_container.Release(); }

    HRESULT GetConnectionInterface(IID* iid) noexcept override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) noexcept override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) noexcept override;
    HRESULT Unadvise(DWORD cookie) noexcept override;
    HRESULT EnumConnections(IEnumConnections** connections) noexcept override;

private:
    IConnectionPointContainer& m_container;
    const IID m_source;
    const bool m_isDispatch;

    CCriticalSection m_lock;
    Connections m_connections;  // replaced, never changed, so that firing copies nothing
    DWORD m_lastCookie = 0;
};

class ConnectionPointContainer : public IConnectionPointContainer {
public:
    IUnknown* Find(REFIID iid) noexcept { return iid == __uuidof(IConnectionPointContainer) ? this : nullptr; }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) noexcept override;
    HRESULT FindConnectionPoint(REFIID source, IConnectionPoint** point) noexcept override;

protected:
    // For the constructor of a class that has one source interface more than its base.
    template <class Source>
    void AddConnectionPoint()
    {
        m_points.emplace_back(*this, __uuidof(Source), std::derived_from<Source, IDispatch>);
    }

    // Fires an event of a dispatch interface; each argument travels as the Variant made from it.
    // Gives the last failure of a sink, which is also left as the thread's error object.
    template <class Source, class... Arguments>
    HRESULT Fire(DISPID event, const Arguments&... arguments)
    {
        std::array<Variant, sizeof...(Arguments)> variants{Variant(arguments)...};
        return InvokeSinks(__uuidof(Source), event, variants);
    }

    // Fires an event of an interface that is called through its table. Gives the last failure of a sink.
    template <class Source, class... Parameters>
    HRESULT Fire(HRESULT (Source::*event)(Parameters...), std::type_identity_t<Parameters>... arguments)
    {
        HRESULT outcome = S_OK;
        const ConnectionPoint::Connections connections = PointFor(__uuidof(Source))->Snapshot();
        for (const ConnectionPoint::Connection& connection : *connections) {
            if (const HRESULT result = (static_cast<Source&>(*connection.sink).*event)(arguments...); FAILED(result))
                outcome = result;
        }
        return outcome;
    }

private:
    friend class tarsk::CThreadHook;  // fires the events that it has carried to the client's thread

    ConnectionPoint* PointFor(REFIID source) noexcept;
    HRESULT InvokeSinks(REFIID source, DISPID event, std::span<Variant> arguments);

    std::list<ConnectionPoint> m_points;
};

// The part of a COM class that names its source interfaces.
template <class... Sources>
class Events : public ConnectionPointContainer {
protected:
    Events() { (AddConnectionPoint<Sources>(), ...); }
};

}  // namespace tarsk::com
