/*
 * Finds type descriptions in the type libraries embedded in the module, which are loaded on the
 * first lookup and kept for later ones.
 */
#include "foundation/com/TypeLibrary.h"

#include <vector>

#include "foundation/Module.h"

namespace tarsk::com {
namespace {

// The last comes first: it is the one that needs no other library.
std::vector<ComPtr<ITypeLib>> LoadEmbeddedLibraries()
{
    std::vector<ComPtr<ITypeLib>> libraries;
    // The ids must run from 1 without a gap, as the first missing one ends the loop. A number
    // after the module's path, as in \2, selects the resource to load.
    for (int id = 1; FindResourceA(GetThisModule(), MAKEINTRESOURCEA(id), "TYPELIB"); ++id) {
        const std::wstring path = GetThisModulePath() + L'\\' + std::to_wstring(id);
        TARSK_CHECK(LoadTypeLibEx(path.c_str(), REGKIND_NONE, libraries.emplace(libraries.begin())->Put()));
    }
    return libraries;
}

}  // namespace

ComPtr<ITypeInfo> LoadTypeInfo(REFGUID guid)
{
    static const std::vector<ComPtr<ITypeLib>> libraries = LoadEmbeddedLibraries();
    for (const ComPtr<ITypeLib>& library : libraries) {
        if (ComPtr<ITypeInfo> info; SUCCEEDED(library->GetTypeInfoOfGuid(guid, info.Put())))
            return info;
    }
    TARSK_THROW(TYPE_E_ELEMENTNOTFOUND);
}

}  // namespace tarsk::com
