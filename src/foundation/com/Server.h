// What stands behind the entry points of an in-process server.
#pragma once

#include <span>

#include "foundation/com/Ptr.h"
#include "foundation/com/Registrar.h"

namespace tarsk::com {

// One line of an object map. A class without a creator cannot be created by clients, and registers nothing.
struct ClassEntry {
    const CLSID& id;
    const wchar_t* progId = nullptr;
    const wchar_t* friendlyName = nullptr;
    ComPtr<IUnknown> (*create)() = nullptr;

    // Only for a class that can be aggregated: gives the inner object's own IUnknown.
    ComPtr<IUnknown> (*createInner)(IUnknown* outer) = nullptr;
};

struct Server {
    const GUID& libraryId;
    const GUID& appId;
    std::span<const ClassEntry> objectMap;

    HRESULT GetClassObject(REFCLSID id, REFIID iid, void** object) const noexcept;
    static HRESULT CanUnloadNow() noexcept;

    // Runs those of the scripts in RegistryIds.h that the module embeds, and stops at the first failure.
    HRESULT UpdateRegistry(Registration registration) const noexcept;
};

}  // namespace tarsk::com
