#pragma once

#include "foundation/Win32.h"

namespace tarsk::com {

// IProvideClassInfo and IProvideClassInfo2, from the type library's entry for the class.
class ClassInfo : public IProvideClassInfo2 {
public:
    IUnknown* Find(REFIID iid) noexcept
    {
        return iid == __uuidof(IProvideClassInfo) || iid == __uuidof(IProvideClassInfo2) ? this : nullptr;
    }

    HRESULT GetClassInfo(ITypeInfo** info) noexcept override;
    HRESULT GetGUID(DWORD kind, GUID* guid) noexcept override;

protected:
    virtual REFCLSID ClassId() const noexcept = 0;
};

}  // namespace tarsk::com
