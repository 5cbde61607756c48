// Creates the host SDK's objects. Every function here throws when that fails.
#pragma once

#include "foundation/com/Ptr.h"

#include "qor.h"

namespace tarsk {

// Keeps the class factory, which spares a look into the registry for each object. A factory may belong to one
// apartment, so each thread or object that creates many keeps its own.
class HostFactory {
public:
    explicit HostFactory(REFCLSID id) noexcept : m_id(id) {}

    template <class Interface>
    ComPtr<Interface> Create()
    {
        return CreateRunning().As<Interface>();
    }

private:
    ComPtr<IUnknown> CreateRunning();

    CLSID m_id;
    ComPtr<IClassFactory> m_factory;
};

template <class Interface>
ComPtr<Interface> CreateHostObject(REFCLSID id)
{
    return HostFactory(id).Create<Interface>();
}

// Gives null instead of throwing.
template <class Interface>
ComPtr<Interface> TryCreateHostObject(REFCLSID id) noexcept
{
    ComPtr<Interface> object;
    com::Guard([&] { object = CreateHostObject<Interface>(id); });
    return object;
}

ComPtr<ITime64> CreateHostTime(DATE utc);
ComPtr<ITime64> CreateHostTime(HostFactory& times, DATE utc);

DATE UtcOf(ITime64& time);

}  // namespace tarsk
