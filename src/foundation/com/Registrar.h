#pragma once

#include <map>
#include <string>

namespace tarsk::com {

enum class Registration { Add, Remove };

// What each %NAME% of a script stands for.
using Replacements = std::map<std::wstring, std::wstring>;

// Applies a REGISTRY resource (see idl/*.rgs), if this module has it, to HKEY_CLASSES_ROOT. Throws on the first
// failure.
void RunRegistryScript(int resourceId, const Replacements& replacements, Registration registration);

}  // namespace tarsk::com
