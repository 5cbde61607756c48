// Owners for the value types of OLE Automation.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/Handle.h"
#include "foundation/com/Ptr.h"

namespace tarsk::com {

constexpr VARIANT_BOOL ToVariantBool(bool value) noexcept
{
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// A null BSTR is the empty text.
inline std::wstring_view View(BSTR text) noexcept
{
    return {text ? text : L"", SysStringLen(text)};
}

class Bstr : public UniqueHandle<BSTR, SysFreeString> {
public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text);

    std::wstring_view View() const noexcept { return com::View(Get()); }
};

// A one-dimensional array.
class SafeArray : public UniqueHandle<SAFEARRAY*, SafeArrayDestroy> {
public:
    SafeArray() = default;
    explicit SafeArray(std::span<const uint8_t> bytes);

    // Empty when there is no array, or when its elements have another size.
    template <class T>
    std::span<T> Elements() const noexcept
    {
        const SAFEARRAY* array = Get();
        if (!array || array->cDims != 1 || array->cbElements != sizeof(T))
            return {};
        return {static_cast<T*>(array->pvData), array->rgsabound[0].cElements};
    }
};

// Bytes of the caller's as an [in] array, without a copy. It is marked and locked as OLE asks of an array that does not
// own its data, so a callee can read, copy or marshal it, but neither resize nor free it.
class BorrowedSafeArray {
public:
    explicit BorrowedSafeArray(std::span<const uint8_t> bytes);
    ~BorrowedSafeArray();

    SAFEARRAY* Get() const noexcept { return m_descriptor.Get(); }

private:
    UniqueHandle<SAFEARRAY*, SafeArrayDestroyDescriptor> m_descriptor;
};

// Has the layout of a VARIANT, so that an array of these is an array of those.
class Variant : public VARIANT {
public:
    Variant() noexcept : VARIANT{} {}
    explicit Variant(const VARIANT& other);
    Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}
    Variant(Variant&& other) noexcept : VARIANT(other.Detach()) {}
    Variant& operator=(Variant other) noexcept
    {
        std::swap<VARIANT>(*this, other);
        return *this;
    }
    ~Variant() { VariantClear(this); }

    explicit Variant(bool value) noexcept;
    explicit Variant(short value) noexcept;
    explicit Variant(int value) noexcept;
    explicit Variant(long value) noexcept : Variant(static_cast<int>(value)) {}
    explicit Variant(int64_t value) noexcept;
    explicit Variant(DATE value) noexcept;
    explicit Variant(std::wstring_view value);
    explicit Variant(const wchar_t* value) : Variant(std::wstring_view(value)) {}
    explicit Variant(IDispatch* value) noexcept;
    explicit Variant(IUnknown* value) noexcept;

    template <class Enum>
    explicit Variant(Enum value) noexcept requires std::is_enum_v<Enum> : Variant(static_cast<int>(value))
    {
    }

    template <class Interface>
    explicit Variant(const ComPtr<Interface>& value) noexcept : Variant(value.Get())
    {
    }

    [[nodiscard]] VARIANT Detach() noexcept { return std::exchange<VARIANT>(*this, VARIANT{}); }
};

}  // namespace tarsk::com
