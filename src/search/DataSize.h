#pragma once

#include "foundation/time/Time.h"
#include "search/SearchReply.h"

namespace tarsk {

// `sum` plus the lengths of the block's files, each in proportion to its part inside the window. Saturates.
// The window is in the recorder's local seconds.
uint64_t AddDataSize(uint64_t sum, const FoundBlock& block, TimeTRange window) noexcept;

}  // namespace tarsk
