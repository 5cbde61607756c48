#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/h264/Diagnostics.h"
#include "foundation/h264/NalUnit.h"
#include "foundation/h264/Sps.h"

namespace tarsk::h264 {

struct ParameterSet {
    NalUnit unit;
    std::optional<Sps> sps;  // when it is one
};

// What the rewriter needs to know of a frame. It points into that frame.
struct AccessUnit {
    std::vector<ParameterSet> parameterSets;  // all that precede the first slice, in order
    std::optional<Sps> lastSps;
    bool hasPps = false;
};

// Walks the NAL units of the frame's first picture, or of its first two fields.
Parsed<AccessUnit> ParseAccessUnit(std::span<const uint8_t> frame);

// Whether an SPS that does not state the aspect ratio comes before the frame's first slice. Reads no further than that
// slice's header byte, so that it costs next to nothing for the many frames that begin with their slice.
bool CarriesSpsWithoutAspectRatio(std::span<const uint8_t> frame);

}  // namespace tarsk::h264
