// vui_parameters(), H.264 clause E.1.1.
#pragma once

#include <optional>

#include "foundation/h264/AspectRatio.h"
#include "foundation/h264/BitReader.h"
#include "foundation/h264/BitWriter.h"

namespace tarsk::h264 {

// The fields that the rewriter needs.
struct Vui {
    bool aspect_ratio_info_present_flag = false;
};

// Empty when the VUI is cut short or invalid.
std::optional<Vui> ParseVuiParameters(BitReader& reader);

// A VUI that states the sample aspect ratio and nothing else.
void WriteVuiParameters(BitWriter& writer, AspectRatio sar);

// Its first fields: aspect_ratio_info_present_flag, set, and the ratio.
void WriteAspectRatioInfo(BitWriter& writer, AspectRatio sar);

}  // namespace tarsk::h264
