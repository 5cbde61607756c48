#pragma once

#include "foundation/h264/BitReader.h"

namespace tarsk::h264 {

// Reads past the six 4x4 scaling lists of an SPS or PPS and its `lists8x8` further ones, each behind its present flag.
void SkipScalingMatrix(BitReader& reader, unsigned lists8x8) noexcept;

}  // namespace tarsk::h264
