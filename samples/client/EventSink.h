#pragma once

#include <functional>

#include "client/Calls.h"

namespace client {

// A sink's connection to one source interface of an object. It keeps the object alive, and ends when destroyed.
class Connection {
public:
    Connection() = default;
    Connection(const ComPtr<IUnknown>& source, REFIID events, const ComPtr<IUnknown>& sink);
    Connection(Connection&&) = default;
    Connection& operator=(Connection other) noexcept;
    ~Connection();

private:
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// One call of a dispatch interface.
struct Event {
    // Throws when the argument is not such an object.
    template <class Interface>
    ComPtr<Interface> Object(size_t index) const
    {
        return Unknown(index).As<Interface>();
    }
    ComPtr<IUnknown> Unknown(size_t index) const;

    // Any number, date or VARIANT_BOOL (true is -1).
    int64_t Integer(size_t index) const;
    double Real(size_t index) const;

    DISPID id = 0;
    std::vector<com::Variant> arguments;  // in the order of their declaration
    DWORD thread = 0;
};

ComPtr<IUnknown> MakeDispatchSink(std::function<void(const Event&)> handler);

// Has `handler` called for each event of a dispatch interface: Listen<_IRelayEvents>(relay, [](const Event&) {…}).
template <class Events, class Source>
[[nodiscard]] Connection Listen(const ComPtr<Source>& source, std::function<void(const Event&)> handler)
{
    return {source.template As<IUnknown>(), __uuidof(Events), MakeDispatchSink(std::move(handler))};
}

}  // namespace client
