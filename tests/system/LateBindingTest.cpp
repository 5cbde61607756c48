/*
 * Walks the plug-in's objects through IDispatch alone, starting at a connected device. Visit asks
 * an object for each dual interface of the type library and hands the members of each new one to
 * Use, which looks the member up by name, reads it if it is a property, and passes any object that
 * it gets back to Visit. The set of visited interface names ends this recursion and is what the
 * test checks at last.
 */
#include <set>

#include "foundation/com/TypeLibrary.h"
#include "support/PluginTest.h"

namespace tarsk::test {
namespace {

// Three of IUnknown and four of IDispatch come first in a dual interface, so index 7 is its first
// own member.
constexpr UINT kMembersOfIDispatch = 7;

// A description must go back to the type that gave it. The deleter keeps only a reference to that
// type, so the type must outlive the pointer.
template <class Description, auto Release>
auto Owned(ITypeInfo& type, Description* description)
{
    return std::shared_ptr<Description>(description, [&type](Description* owned) { (type.*Release)(owned); });
}

std::shared_ptr<TYPEATTR> AttributesOf(ITypeInfo& type)
{
    TYPEATTR* attributes = nullptr;
    com::Check(type.GetTypeAttr(&attributes));
    return Owned<TYPEATTR, &ITypeInfo::ReleaseTypeAttr>(type, attributes);
}

std::shared_ptr<FUNCDESC> MemberOf(ITypeInfo& type, UINT index)
{
    FUNCDESC* member = nullptr;
    com::Check(type.GetFuncDesc(index, &member));
    return Owned<FUNCDESC, &ITypeInfo::ReleaseFuncDesc>(type, member);
}

// Without a member, this gives the name of the type itself.
com::Bstr NameOf(ITypeInfo& type, MEMBERID member = MEMBERID_NIL)
{
    com::Bstr name;
    com::Check(type.GetDocumentation(member, name.Put(), nullptr, nullptr, nullptr));
    return name;
}

// Goes from object to object as a script would: finds every member by its name, and reads every property.
class LateBinding : public PluginTest {
protected:
    LateBinding()
    {
        com::Check(com::LoadTypeInfo(__uuidof(IDeviceProxy))->GetContainingTypeLib(m_library.Put(), nullptr));
    }

    void Visit(IUnknown& object)
    {
        for (UINT index = 0; index < m_library->GetTypeInfoCount(); ++index) {
            ComPtr<ITypeInfo> type;
            com::Check(m_library->GetTypeInfo(index, type.Put()));
            const auto attributes = AttributesOf(*type);
            const std::string name = WideToUtf8(NameOf(*type).View());
            ComPtr<IDispatch> dual;
            // The insertion comes last, so that only interfaces that an object really has are
            // recorded. It also comes before the members are used, so a property that leads back
            // to the same interface ends here.
            if (!(attributes->wTypeFlags & TYPEFLAG_FDUAL) ||
                FAILED(object.QueryInterface(attributes->guid, dual.PutVoid())) || !m_visited.insert(name).second)
                continue;
            for (UINT member = kMembersOfIDispatch; member < attributes->cFuncs; ++member)
                Use(*dual, *type, *MemberOf(*type, member));
        }
    }

    void Use(IDispatch& dual, ITypeInfo& type, const FUNCDESC& member)
    {
        const com::Bstr name = NameOf(type, member.memid);
        SCOPED_TRACE(WideToUtf8(NameOf(type).View()) + '.' + WideToUtf8(name.View()));
        BSTR text = name.Get();
        DISPID id = DISPID_UNKNOWN;
        EXPECT_OK(dual.GetIDsOfNames(IID_NULL, &text, 1, 0, &id));
        EXPECT_EQ(id, member.memid);

        // A default property with one parameter is read as an item with the argument 1; other
        // properties with parameters are only looked up.
        const bool isItem = id == DISPID_VALUE && member.cParams == 1;
        if (member.invkind != INVOKE_PROPERTYGET || (member.cParams > 0 && !isItem))
            return;
        com::Variant first(1);
        DISPPARAMS arguments{.rgvarg = &first, .cArgs = isItem};
        com::Variant value;
        const HRESULT result = dual.Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &arguments, &value, nullptr, nullptr);
        // An item may refuse the index 1. For other members the last choice merely repeats S_OK.
        EXPECT_THAT(result, testing::AnyOf(S_OK, E_NOTIMPL, isItem ? E_INVALIDARG : S_OK));
        if ((value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal)
            Visit(*value.punkVal);
    }

    ComPtr<ITypeLib> m_library;
    std::set<std::string> m_visited;
};

TEST_F(LateBinding, ReachesEveryObjectOfADeviceByName)
{
    const sim::Recorder recorder;
    Visit(*Connect(recorder.Url()));
    EXPECT_THAT(m_visited,
                testing::IsSupersetOf({"IDeviceProxy", "IVelmoraControl", "IDeviceInfo", "IDeviceInfo4", "IVideoInput2",
                                       "IAudioInput", "IAlarmInput", "IRelay", "ICameraController",
                                       "ICameraController2", "IQORCollection", "IMediaDatabase"}));
}

}  // namespace
}  // namespace tarsk::test
