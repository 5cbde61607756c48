/*
 * Builds OLE Automation values whose owners free them on destruction. Failed allocations and
 * failed OLE calls become exceptions here, so an object that exists is usable. The Variant
 * constructors all delegate to the default one first, which makes the destructor run even if the
 * rest of the constructor throws.
 */
#include "foundation/com/Automation.h"

#include <algorithm>
#include <new>

namespace tarsk::com {

static_assert(sizeof(Variant) == sizeof(VARIANT));

Bstr::Bstr(std::wstring_view text) : UniqueHandle(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
{
    if (!*this)
        throw std::bad_alloc();
}

SafeArray::SafeArray(std::span<const uint8_t> bytes)
    : UniqueHandle(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())))
{
    if (!*this)
        throw std::bad_alloc();
    std::ranges::copy(bytes, Elements<uint8_t>().data());
}

// The descriptor points straight at the caller's bytes, which must outlive this object.
BorrowedSafeArray::BorrowedSafeArray(std::span<const uint8_t> bytes)
{
    TARSK_CHECK(SafeArrayAllocDescriptorEx(VT_UI1, 1, m_descriptor.Put()));
    SAFEARRAY& array = *Get();
    array.fFeatures |= FADF_AUTO | FADF_FIXEDSIZE;
    array.cbElements = 1;
    array.rgsabound[0] = {.cElements = static_cast<ULONG>(bytes.size()), .lLbound = 0};
    array.pvData = const_cast<uint8_t*>(bytes.data());
    TARSK_CHECK(SafeArrayLock(&array));
}

BorrowedSafeArray::~BorrowedSafeArray()
{
    // The lock goes first, because OLE refuses to destroy a locked array; the descriptor itself is
    // freed after this body, when its owner is destroyed.
    SafeArrayUnlock(Get());
    Get()->pvData = nullptr;
}

Variant::Variant(const VARIANT& other) : Variant()
{
    TARSK_CHECK(VariantCopy(this, const_cast<VARIANT*>(&other)));
}

Variant::Variant(bool value) noexcept : Variant()
{
    vt = VT_BOOL;
    boolVal = ToVariantBool(value);
}

Variant::Variant(short value) noexcept : Variant()
{
    vt = VT_I2;
    iVal = value;
}

Variant::Variant(int value) noexcept : Variant()
{
    vt = VT_I4;
    lVal = value;
}

Variant::Variant(int64_t value) noexcept : Variant()
{
    vt = VT_I8;
    llVal = value;
}

Variant::Variant(DATE value) noexcept : Variant()
{
    vt = VT_DATE;
    date = value;
}

Variant::Variant(std::wstring_view value) : Variant()
{
    // The string is made before the type is set: if Bstr throws, the destructor still sees
    // VT_EMPTY and frees nothing.
    bstrVal = Bstr(value).Detach();
    vt = VT_BSTR;
}

Variant::Variant(IDispatch* value) noexcept : Variant()
{
    vt = VT_DISPATCH;
    // VariantClear will release the pointer, so the Variant needs a reference of its own.
    pdispVal = ComPtr(value).Detach();
}

Variant::Variant(IUnknown* value) noexcept : Variant()
{
    vt = VT_UNKNOWN;
    punkVal = ComPtr(value).Detach();
}

}  // namespace tarsk::com
