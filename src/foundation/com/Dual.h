/*
 * Gives a COM class its IDispatch half from the type library, so that the class itself writes the
 * typed methods alone. The template supplies the interface's IID and the object pointer, and two
 * ordinary functions do the work for every instantiation.
 */
#pragma once

#include "foundation/com/Return.h"
#include "foundation/com/TypeLibrary.h"

namespace tarsk::com {

// Reads a first name such as "get_Volume" as "Volume"; the names after it are passed on unchanged.
HRESULT DispatchIdsOfNames(REFIID dual, LPOLESTR* names, UINT count, DISPID* ids) noexcept;
HRESULT DispatchInvoke(REFIID dual, void* object, DISPID id, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                       EXCEPINFO* exception, UINT* badArgument) noexcept;

// A dual interface, with its IDispatch taken from the type library. `Bases` are the interfaces that it derives from.
// An object with several answers for IDispatch with the first.
template <class Interface, class... Bases>
class Dual : public Interface {
public:
    IUnknown* Find(REFIID iid) noexcept
    {
        const bool isMine = iid == __uuidof(Interface) || iid == __uuidof(IDispatch);
        // The fold tests the IID against each base in turn; with no bases it is just isMine.
        return (isMine || ... || (iid == __uuidof(Bases))) ? this : nullptr;
    }

    HRESULT GetTypeInfoCount(UINT* count) noexcept override { return Return(count, 1); }

    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) noexcept override
    {
        return ReturnFrom(info, [&] {
            TARSK_CHECK(index == 0 ? S_OK : DISP_E_BADINDEX);
            return LoadTypeInfo(__uuidof(Interface));
        });
    }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept override
    {
        return DispatchIdsOfNames(__uuidof(Interface), names, count, ids);
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception,
                   UINT* badArgument) noexcept override
    {
        // The pointer travels as void*, so it must already be the one whose method table matches
        // the IID; the cast picks that base of the object.
        return DispatchInvoke(__uuidof(Interface), static_cast<Interface*>(this), id, flags, arguments, result,
                              exception, badArgument);
    }
};

}  // namespace tarsk::com
