#pragma once

namespace tarsk {

// Where an instant lies relative to the end of DST, after which one hour of local time comes again.
enum class DstPhase { Standard, Dst, LastDstHour, RepeatedHour };

}  // namespace tarsk
