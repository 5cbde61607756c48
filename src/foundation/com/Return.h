// Hands a value to the caller of a COM method. A null out-parameter gives E_POINTER.
#pragma once

#include "foundation/com/Automation.h"

namespace tarsk::com {

// Numbers, enumerations and records.
template <class Out, class Value>
HRESULT Return(Out* out, const Value& value) noexcept requires(!std::is_pointer_v<Out>)
{
    if (!out)
        return E_POINTER;
    if constexpr (std::is_same_v<Out, VARIANT_BOOL> && std::is_same_v<Value, bool>)
        *out = ToVariantBool(value);
    else if constexpr (std::is_same_v<Out, VARIANT>)
        return Guard([&] { *out = Variant(value).Detach(); });
    else
        *out = static_cast<Out>(value);
    return S_OK;
}

inline HRESULT Return(BSTR* out, std::wstring_view text) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return Guard([&] { *out = Bstr(text).Detach(); });
}

// An object, or null, as the interface that the caller asked for.
template <class Interface, class T>
HRESULT Return(Interface** out, ComPtr<T> object) noexcept
{
    if (!out)
        return E_POINTER;
    if constexpr (std::convertible_to<T*, Interface*> && !std::is_same_v<Interface, IUnknown>) {
        *out = object.Detach();
        return S_OK;
    } else {
        *out = object.template TryAs<Interface>().Detach();
        return *out || !object ? S_OK : E_NOINTERFACE;
    }
}

// The object that `make` gives. It runs only for a valid out-parameter, which is null when it throws.
template <class Interface, std::invocable Make>
HRESULT ReturnFrom(Interface** out, Make&& make) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return Guard([&] { return Return(out, make()); });
}

}  // namespace tarsk::com
