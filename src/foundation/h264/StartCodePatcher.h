#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/h264/StartCode.h"

namespace tarsk::h264 {

// How many NAL units had the header byte that the recorder gives each kind of slice.
struct SliceCounts {
    size_t idr = 0;
    size_t nonIdr = 0;
};

// Replaces each four-byte start code with the big-endian length of what follows it up to the next one.
// Three-byte start codes count as data. A frame that does not begin with a four-byte start code stays as it is.
// Where the frame's start codes were found before, in a complete list, it is not searched again.
SliceCounts PatchStartCodes(std::span<uint8_t> frame, const StartCodeList* found = nullptr) noexcept;

}  // namespace tarsk::h264
