/*
 * Lets clients connect sinks to a COM object and fires events at them. Threads share each point's
 * connection list, which is never altered once published: Advise and Unadvise change a copy under
 * the lock and swap it in, while firing walks a Snapshot with no lock held. A sink may therefore
 * connect or disconnect during an event without disturbing the walk.
 */
#include "foundation/com/Events.h"

#include <algorithm>

#include "foundation/com/Enumerator.h"
#include "foundation/com/ExceptionInfo.h"

namespace tarsk::com {
namespace {

using Connection = ConnectionPoint::Connection;

CONNECTDATA CopyConnection(const Connection& connection)
{
    // Whoever calls the enumerator releases the sink it receives, so the copy takes a reference of
    // its own.
    return {ComPtr(connection.sink).Detach(), connection.cookie};
}

IConnectionPoint* CopyPoint(const ComPtr<IConnectionPoint>& point)
{
    return ComPtr(point).Detach();
}

}  // namespace

// The container is held without a reference: it owns this point, so a counted one would keep it
// alive for ever. The list starts empty rather than null, because users of Snapshot dereference
// it.
ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, REFIID source, bool isDispatch)
    : m_container(container), m_source(source), m_isDispatch(isDispatch),
      m_connections(std::make_shared<std::vector<Connection>>())
{
}

ConnectionPoint::Connections ConnectionPoint::Snapshot() const noexcept
{
    CScopedLock lock(m_lock);
    return m_connections;
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) noexcept
{
    if (!object)
        return E_POINTER;
    const bool isMine = iid == __uuidof(IUnknown) || iid == __uuidof(IConnectionPoint);
    *object = ComPtr<IConnectionPoint>(isMine ? this : nullptr).Detach();
    return isMine ? S_OK : E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) noexcept
{
    return Return(iid, m_source);
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) noexcept
{
    return Return(container, ComPtr(&m_container));
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;

    // QueryInterface runs the client's code, so it comes before the lock. Firing casts the stored
    // pointer straight to the event interface, so the pointer kept must be the one obtained here,
    // not the sink as passed in.
    ComPtr<IUnknown> typed;
    if (FAILED(sink->QueryInterface(m_source, typed.PutVoid())) && m_isDispatch)
        typed = ComPtr(sink).TryAs<IDispatch>();
    if (!typed)
        return CONNECT_E_CANNOTCONNECT;

    return Guard([&] {
        CScopedLock lock(m_lock);
        auto connections = std::make_shared<std::vector<Connection>>(*m_connections);
        // The first cookie is 1, which leaves 0 as the mark of a failed Advise.
        connections->push_back({++m_lastCookie, typed});
        m_connections = std::move(connections);
        *cookie = m_lastCookie;
    });
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) noexcept
{
    return Guard([&] {
        Connections previous;  // outlives the lock, because releasing the sink runs the client's code
        CScopedLock lock(m_lock);
        auto connections = std::make_shared<std::vector<Connection>>(*m_connections);
        if (std::erase_if(*connections, [&](const Connection& each) { return each.cookie == cookie; }) == 0)
            return CONNECT_E_NOCONNECTION;
        // A thread that is already walking the old list may still call this sink after Unadvise
        // has returned.
        previous = std::exchange(m_connections, std::move(connections));
        return S_OK;
    });
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) noexcept
{
    return ReturnFrom(connections,
                      [&] { return Make<Enumerator<IEnumConnections, Connection, CopyConnection>>(*Snapshot()); });
}

HRESULT ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points) noexcept
{
    return ReturnFrom(points, [&] {
        std::vector<ComPtr<IConnectionPoint>> all;
        // Each pointer handed out counts as a reference on the container, so the points outlive
        // the enumeration.
        for (ConnectionPoint& point : m_points)
            all.emplace_back(&point);
        return Make<Enumerator<IEnumConnectionPoints, ComPtr<IConnectionPoint>, CopyPoint>>(std::move(all));
    });
}

HRESULT ConnectionPointContainer::FindConnectionPoint(REFIID source, IConnectionPoint** point) noexcept
{
    if (!point)
        return E_POINTER;
    *point = ComPtr<IConnectionPoint>(PointFor(source)).Detach();
    return *point ? S_OK : CONNECT_E_NOCONNECTION;
}

// The result stays valid while others are added, because a std::list does not move its elements.
ConnectionPoint* ConnectionPointContainer::PointFor(REFIID source) noexcept
{
    const auto point =
        std::ranges::find_if(m_points, [&](const ConnectionPoint& each) { return each.Source() == source; });
    return point == m_points.end() ? nullptr : &*point;
}

HRESULT ConnectionPointContainer::InvokeSinks(REFIID source, DISPID event, std::span<Variant> arguments)
{
    // The caller's array is reversed in place: the arguments (1, 2) are sent as {2, 1}.
    std::ranges::reverse(arguments);  // IDispatch takes the last argument first

    HRESULT outcome = S_OK;
    // The source must be one given to AddConnectionPoint, since PointFor finds nothing for others.
    const ConnectionPoint::Connections connections = PointFor(source)->Snapshot();
    for (const Connection& connection : *connections) {
        DISPPARAMS parameters{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
        ExceptionInfo exception;
        const HRESULT result = static_cast<IDispatch&>(*connection.sink)
                                   .Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                                           &exception, nullptr);
        if (FAILED(result)) {
            // A failure does not end the loop: the remaining sinks are still called, and a later
            // failure replaces this one as the outcome.
            exception.Raise();
            outcome = result;
        }
    }
    return outcome;
}

}  // namespace tarsk::com
