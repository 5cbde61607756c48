/*
 * Answers a host's questions about a class by reading the type library entry for ClassId, so that
 * the event interface need not be named twice.
 */
#include "foundation/com/ClassInfo.h"

#include "foundation/com/Return.h"
#include "foundation/com/TypeLibrary.h"

namespace tarsk::com {
namespace {

GUID GuidOf(ITypeInfo& type)
{
    TYPEATTR* attributes = nullptr;
    TARSK_CHECK(type.GetTypeAttr(&attributes));
    const GUID guid = attributes->guid;
    // The attributes belong to the type info and must be given back to it, so the GUID is copied
    // out first.
    type.ReleaseTypeAttr(attributes);
    return guid;
}

GUID DefaultSourceOf(ITypeInfo& coclass)
{
    constexpr INT kDefaultSource = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
    INT flags = 0;
    // The loop ends when the index passes the last interface and the call fails.
    for (UINT index = 0; SUCCEEDED(coclass.GetImplTypeFlags(index, &flags)); ++index) {
        // Both bits are needed: a default interface that is not a source has just the one, a
        // secondary source just the other.
        if ((flags & kDefaultSource) != kDefaultSource)
            continue;
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> source;
        TARSK_CHECK(coclass.GetRefTypeOfImplType(index, &reference));
        TARSK_CHECK(coclass.GetRefTypeInfo(reference, source.Put()));
        return GuidOf(*source);
    }
    TARSK_THROW(E_FAIL);
}

}  // namespace

HRESULT ClassInfo::GetClassInfo(ITypeInfo** info) noexcept
{
    return ReturnFrom(info, [&] { return LoadTypeInfo(ClassId()); });
}

HRESULT ClassInfo::GetGUID(DWORD kind, GUID* guid) noexcept
{
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
        return E_INVALIDARG;
    return Guard([&] { return Return(guid, DefaultSourceOf(*LoadTypeInfo(ClassId()))); });
}

}  // namespace tarsk::com
