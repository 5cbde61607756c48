// slice_header(), H.264 clause 7.3.3.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/h264/Diagnostics.h"
#include "foundation/h264/NalUnit.h"
#include "foundation/h264/Pps.h"
#include "foundation/h264/Sps.h"

namespace tarsk::h264 {

enum class PictureStructure { TopField = 1, BottomField, Frame };

// What a slice says about its picture.
struct SliceHeader {
    uint32_t frame_num = 0;
    PictureStructure structure = PictureStructure::Frame;
    bool isReference = false;
};

// Reads no further than the deblocking-filter fields. Fails, too, for SP and SI slices, and for a frame whose
// frame_num does not follow `prevRefFrameNum`; without one, any frame_num will do.
Parsed<SliceHeader> ParseSliceHeader(const NalUnit& unit, const SpsTable& spsTable, const PpsTable& ppsTable,
                                     std::optional<uint32_t> prevRefFrameNum);

}  // namespace tarsk::h264
