#pragma once

#include "foundation/com/Ptr.h"

namespace tarsk::com {

// The description of an interface or class, from the type libraries embedded in this module. Throws when absent.
ComPtr<ITypeInfo> LoadTypeInfo(REFGUID guid);

}  // namespace tarsk::com
