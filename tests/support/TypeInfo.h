// Reads type information as values.
#pragma once

#include <string>

#include "foundation/WideText.h"
#include "foundation/com/Automation.h"

namespace tarsk::test {

// MEMBERID_NIL asks for the name of the type itself, a member's id for that of the member.
inline std::string NameOf(ITypeInfo& type, MEMBERID member = MEMBERID_NIL)
{
    com::Bstr name;
    com::Check(type.GetDocumentation(member, name.Put(), nullptr, nullptr, nullptr));
    return WideToUtf8(name.View());
}

// The original goes back to the type information before the copy is returned, so only plain values
// such as guid, typekind and cFuncs may be read from it.
inline TYPEATTR AttributesOf(ITypeInfo& type)
{
    TYPEATTR* attributes = nullptr;
    com::Check(type.GetTypeAttr(&attributes));
    const TYPEATTR copy = *attributes;
    type.ReleaseTypeAttr(attributes);
    return copy;
}

}  // namespace tarsk::test
