// vui_parameters(), H.264 clause E.1.1.
#pragma once

#include "foundation/h264/AspectRatio.h"
#include "foundation/h264/BitReader.h"
#include "foundation/h264/BitWriter.h"

namespace tarsk::h264 {

// False when the VUI is cut short or invalid.
bool SkipVuiParameters(BitReader& reader);

// A VUI that states the sample aspect ratio and nothing else.
void WriteVuiParameters(BitWriter& writer, AspectRatio sar);

}  // namespace tarsk::h264
