// IUnknown, written once. A COM class lists what it is:
//
//     class CoRelay : public com::Object<com::Dual<IRelay>, IiRelay, com::Events<_IRelayEvents>, com::ClassInfo>
//
// Each part is an interface, or a class that implements one and says so with a member `Find`.
#pragma once

#include <atomic>

#include "foundation/Module.h"
#include "foundation/com/Ptr.h"

namespace tarsk::com {

// The base of the plug-in's own `Ii…` interfaces on COM classes. They have no id, so no client can ask for them.
struct Internal : IUnknown {};

class ObjectRoot : public CTrackedObject {
public:
    // For a callback that reaches the object by a plain pointer: fails once the final release has begun.
    [[nodiscard]] bool TryAddRef() noexcept;

    // Gives up a reference unless that would begin the final release.
    [[nodiscard]] bool ReleaseUnlessLast() noexcept;

    ULONG AddReference() noexcept { return ++m_references; }
    ULONG ReleaseReference() noexcept;

protected:
    // Runs before the destructor, while the object is still whole: the place to stop listening.
    virtual void FinalRelease() noexcept {}

    // Answers for the interfaces that no part has.
    virtual HRESULT QueryOtherInterface(REFIID /*iid*/, void** /*object*/) noexcept { return E_NOINTERFACE; }

    virtual IUnknown* FindInterface(REFIID /*iid*/) noexcept { return nullptr; }
    HRESULT Query(REFIID iid, void** object) noexcept;

private:
    std::atomic<long> m_references = 1;
};

// Adds parts to another COM class.
template <class Base, class... Parts>
class Extends : public Base, public Parts... {
public:
    using Base::Base;

    HRESULT QueryInterface(REFIID iid, void** object) noexcept override { return ObjectRoot::Query(iid, object); }
    ULONG AddRef() noexcept override { return ObjectRoot::AddReference(); }
    ULONG Release() noexcept override { return ObjectRoot::ReleaseReference(); }

protected:
    IUnknown* FindInterface(REFIID iid) noexcept override
    {
        IUnknown* found = Base::FindInterface(iid);
        ((found = found ? found : FindIn<Parts>(*this, iid)), ...);
        return found;
    }

private:
    // Every part answers for IUnknown, so the first one is the object's identity.
    template <class Part>
    static IUnknown* FindIn(Part& part, REFIID iid) noexcept
    {
        if (iid == __uuidof(IUnknown))
            return &part;
        if constexpr (requires { part.Find(iid); })
            return part.Find(iid);
        else if constexpr (std::derived_from<Part, Internal>)
            return nullptr;
        else
            return iid == __uuidof(Part) ? &part : nullptr;
    }
};

template <class... Parts>
using Object = Extends<ObjectRoot, Parts...>;

template <class T, class... Arguments>
ComPtr<T> Make(Arguments&&... arguments)
{
    return ComPtr<T>::Adopt(new T(std::forward<Arguments>(arguments)...));
}

}  // namespace tarsk::com
