#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

#include "foundation/com/Error.h"

namespace tarsk {

// Owns one reference to a COM object.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) noexcept {}
    ComPtr(T* object) noexcept : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_object) {}
    ComPtr(ComPtr&& other) noexcept : m_object(other.Detach()) {}

    template <class U>
    ComPtr(ComPtr<U> other) noexcept requires std::convertible_to<U*, T*> : m_object(other.Detach())
    {
    }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    ~ComPtr() { Reset(); }

    // Takes over a reference that the caller holds.
    static ComPtr Adopt(T* object) noexcept
    {
        ComPtr owner;
        owner.m_object = object;
        return owner;
    }

    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool operator==(const ComPtr&) const = default;
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    T* Get() const noexcept { return m_object; }
    [[nodiscard]] T* Detach() noexcept { return std::exchange(m_object, nullptr); }

    void Reset() noexcept
    {
        if (m_object)
            Detach()->Release();
    }

    // For methods that return an object through a parameter.
    T** Put() noexcept
    {
        Reset();
        return &m_object;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    // Another interface of the object; null when it has none such, or when there is no object.
    template <class Interface>
    ComPtr<Interface> TryAs() const noexcept
    {
        ComPtr<Interface> other;
        if (m_object)
            m_object->QueryInterface(__uuidof(Interface), other.PutVoid());
        return other;
    }

    // The same, but throws instead of giving null.
    template <class Interface>
    ComPtr<Interface> As() const
    {
        ComPtr<Interface> other = TryAs<Interface>();
        if (!other)
            TARSK_THROW(m_object ? E_NOINTERFACE : E_POINTER);
        return other;
    }

private:
    T* m_object = nullptr;
};

}  // namespace tarsk
