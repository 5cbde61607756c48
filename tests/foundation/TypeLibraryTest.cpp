/*
 * Loads the two type libraries that TarskProxy.dll carries as resources and holds them against
 * each other. TypesOf indexes a library by type name, so that one test can sort the types by kind
 * and flags and the other can pair each type with its twin. SignaturesOf turns an interface into
 * text, with referenced types given by name, because their handles differ from library to library.
 */
#include <gmock/gmock.h>

#include <map>
#include <set>
#include <string>

#include "foundation/Module.h"
#include "support/TypeInfo.h"

namespace tarsk {
namespace {

using test::AttributesOf;
using test::NameOf;
using testing::ElementsAre;

constexpr int kRegistered = 1;
constexpr int kSelfContained = 2;

ComPtr<ITypeLib> LoadEmbeddedLibrary(int resourceId)
{
    const std::wstring program = GetThisModulePath();
    // LoadTypeLibEx takes a resource number behind the file name: for 2 the path ends in
    // "\TarskProxy.dll\2". The DLL has to lie in the same folder as the module that runs the
    // tests.
    const std::wstring path =
        program.substr(0, program.rfind(L'\\')) + L"\\TarskProxy.dll\\" + std::to_wstring(resourceId);
    ComPtr<ITypeLib> library;
    // REGKIND_NONE keeps the load from registering anything on the machine.
    com::Check(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.Put()));
    return library;
}

std::map<std::string, ComPtr<ITypeInfo>> TypesOf(ITypeLib& library)
{
    std::map<std::string, ComPtr<ITypeInfo>> types;
    for (UINT index = 0; index < library.GetTypeInfoCount(); ++index) {
        ComPtr<ITypeInfo> type;
        com::Check(library.GetTypeInfo(index, type.Put()));
        types[NameOf(*type)] = type;
    }
    return types;
}

// The named type that a parameter or result has or points to; empty for a plain one.
std::string NameOf(ITypeInfo& owner, const TYPEDESC& description)
{
    // Pointers may nest, so an interface pointer's pointer passes here twice before its
    // VT_USERDEFINED is reached.
    if (description.vt == VT_PTR)
        return NameOf(owner, *description.lptdesc);
    if (description.vt != VT_USERDEFINED)
        return {};
    ComPtr<ITypeInfo> type;
    // A hreftype has a meaning only within the type info that it was read from, which is why the
    // owner is handed down through the recursion.
    com::Check(owner.GetRefTypeInfo(description.hreftype, type.Put()));
    return NameOf(*type);
}

// An interface's members, inherited ones included, with the named types that they use.
std::string SignaturesOf(ITypeInfo& type)
{
    std::string signatures;
    for (UINT index = 0; index < AttributesOf(type).cFuncs; ++index) {
        FUNCDESC* member = nullptr;
        com::Check(type.GetFuncDesc(index, &member));
        // A member 5 with a plain result, a plain parameter and an ITime64 pointer gives "\n5
        // ,,ITime64"; the commas keep each parameter's position.
        signatures += '\n' + std::to_string(member->memid) + ' ' + NameOf(type, member->elemdescFunc.tdesc);
        for (const ELEMDESC& parameter : std::span(member->lprgelemdescParam, member->cParams))
            signatures += ',' + NameOf(type, parameter.tdesc);
        // The description belongs to the type info, and the parameters just read lie within it, so
        // it goes back only after the loop.
        type.ReleaseFuncDesc(member);
    }
    return signatures;
}

TEST(TypeLibrary, BothCopiesHoldAllClassesOfWhichThreeAreCreatable)
{
    for (const int resourceId : {kRegistered, kSelfContained}) {
        SCOPED_TRACE(resourceId);
        std::set<std::string> classes;
        std::set<std::string> creatable;
        for (const auto& [name, type] : TypesOf(*LoadEmbeddedLibrary(resourceId))) {
            const TYPEATTR attributes = AttributesOf(*type);
            if (attributes.typekind == TKIND_COCLASS)
                classes.insert(name);
            if (attributes.wTypeFlags & TYPEFLAG_FCANCREATE)
                creatable.insert(name);
        }
        EXPECT_EQ(classes.size(), 37u);
        EXPECT_THAT(creatable, ElementsAre("CoDetector", "CoProxy", "CoProxyCore"));
    }
}

TEST(TypeLibrary, RegisteredCopyReachesThroughTheHostsLibraryWhatTheOtherHoldsItself)
{
    const auto registered = TypesOf(*LoadEmbeddedLibrary(kRegistered));
    const auto selfContained = TypesOf(*LoadEmbeddedLibrary(kSelfContained));
    for (const char* hostType : {"ITime64", "ConnectResultEnum", "HddInfo"}) {
        EXPECT_FALSE(registered.contains(hostType)) << hostType;
        EXPECT_TRUE(selfContained.contains(hostType)) << hostType;
    }

    for (const auto& [name, type] : registered) {
        SCOPED_TRACE(name);
        // The comparison starts from the registered copy, so types that only the other copy holds,
        // such as HddInfo, need no twin here.
        ITypeInfo& twin = *selfContained.at(name);
        EXPECT_TRUE(AttributesOf(*type).guid == AttributesOf(twin).guid);
        EXPECT_EQ(SignaturesOf(*type), SignaturesOf(twin));
    }
}

}  // namespace
}  // namespace tarsk
