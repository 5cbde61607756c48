// All that a COM class needs.
#pragma once

#include "foundation/com/ClassInfo.h"
#include "foundation/com/Dual.h"
#include "foundation/com/Events.h"
#include "foundation/com/Object.h"
#include "foundation/com/Return.h"
#include "foundation/com/SupportsErrorInfo.h"
