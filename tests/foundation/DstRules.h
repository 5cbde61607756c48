// Daylight-saving rules of the real world.
#pragma once

#include "foundation/time/DstRule.h"

namespace tarsk {

// UTC+1. In 2021 from 28 March to 31 October, both at 01:00 UTC.
inline constexpr DstRule kBerlinRule = {true, {.month = 3, .week = 5, .hour = 2}, {.month = 10, .week = -1, .hour = 3}};

// UTC+10. In 2021 until 3 April and from 2 October, both at 16:00 UTC.
inline constexpr DstRule kSydneyRule = {true, {.month = 10, .week = 1, .hour = 2}, {.month = 4, .week = 1, .hour = 3}};

}  // namespace tarsk
