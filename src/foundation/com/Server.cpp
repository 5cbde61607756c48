/*
 * Answers COM's requests to an in-process server from one table of classes. GetClassObject finds
 * the entry for a class id and hands out a ClassFactory, which creates objects through that
 * entry's functions. UpdateRegistry goes over the same table to run the class script, so a class
 * without a creator is neither offered nor registered. The table must outlive the factories, which
 * hold references into it.
 */
#include "foundation/com/Server.h"

#include <array>

#include "foundation/com/Object.h"
#include "foundation/com/RegistryIds.h"

namespace tarsk::com {
namespace {

class ClassFactory : public Object<IClassFactory> {
public:
    explicit ClassFactory(const ClassEntry& entry) : m_entry(entry) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) noexcept override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // COM lets an aggregating caller ask only for IUnknown, because the outer object must hold
        // the inner one's own IUnknown.
        if (outer && (!m_entry.createInner || iid != __uuidof(IUnknown)))
            return CLASS_E_NOAGGREGATION;
        // The temporary pointer gives up its reference after the query, so a failed query leaves
        // none behind.
        return Guard(
            [&] { return (outer ? m_entry.createInner(outer) : m_entry.create())->QueryInterface(iid, object); });
    }

    HRESULT LockServer(BOOL lock) noexcept override
    {
        (lock ? LockModule : UnlockModule)();
        return S_OK;
    }

private:
    const ClassEntry& m_entry;
};

// Keeps the user's own locale out of what is written for the whole machine.
class SystemLocaleScope {
public:
    SystemLocaleScope() noexcept { SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }
    SystemLocaleScope(const SystemLocaleScope&) = delete;
    SystemLocaleScope& operator=(const SystemLocaleScope&) = delete;
    ~SystemLocaleScope() { SetThreadLocale(m_previous); }

private:
    // Initialized before the constructor's body runs, so it holds the locale from before the
    // change.
    const LCID m_previous = GetThreadLocale();
};

std::wstring GuidText(REFGUID guid)
{
    // The literal has 38 characters and a terminator, so the array has the 39 elements that
    // StringFromGUID2 needs.
    std::array<wchar_t, sizeof "{00000000-0000-0000-0000-000000000000}"> text{};
    StringFromGUID2(guid, text.data(), text.size());
    return text.data();
}

}  // namespace

HRESULT Server::GetClassObject(REFCLSID id, REFIID iid, void** object) const noexcept
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (const ClassEntry& entry : objectMap) {
        if (entry.id == id && entry.create)
            return Guard([&] { return Make<ClassFactory>(entry)->QueryInterface(iid, object); });
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT Server::CanUnloadNow() noexcept
{
    return GetModuleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT Server::UpdateRegistry(Registration registration) const noexcept
{
    const SystemLocaleScope locale;
    return Guard([&] {
        Replacements replacements{{L"APPID", GuidText(appId)},
                                  {L"MODULE", GetThisModulePath()},
                                  {L"MODULETYPE", L"InprocServer32"},
                                  {L"MODULEGUID", GuidText(libraryId)}};
        RunRegistryScript(IDR_MODULE_SCRIPT, replacements, registration);
        for (const ClassEntry& entry : objectMap) {
            if (!entry.create)
                continue;
            // Replaces the previous class's values. Both texts must be non-null here, as a
            // std::wstring takes them.
            replacements[L"CLSID"] = GuidText(entry.id);
            replacements[L"PROGID"] = entry.progId;
            replacements[L"FriendlyName"] = entry.friendlyName;
            RunRegistryScript(IDR_CLASS_SCRIPT, replacements, registration);
        }
        RunRegistryScript(IDR_LIBRARY_SCRIPT, replacements, registration);
    });
}

}  // namespace tarsk::com
