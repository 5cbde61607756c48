// seq_parameter_set_data(), H.264 clause 7.3.2.1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "foundation/h264/Diagnostics.h"

namespace tarsk::h264 {

enum class Profile : uint8_t {
    Cavlc444Intra = 44,
    Baseline = 66,
    Main = 77,
    Extended = 88,
    High = 100,
    High10 = 110,
    High422 = 122,
    High444Predictive = 244,
};

enum class ChromaFormat : uint32_t { Monochrome, Yuv420, Yuv422, Yuv444 };

// The fields that the checks, the other parsers and the rewriter need.
struct Sps {
    Profile profile_idc{};
    uint32_t seq_parameter_set_id = 0;
    ChromaFormat chroma_format_idc = ChromaFormat::Yuv420;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
    bool qpprime_y_zero_transform_bypass_flag = false;
    uint32_t log2_max_frame_num_minus4 = 0;
    uint32_t pic_order_cnt_type = 0;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    bool delta_pic_order_always_zero_flag = false;
    bool gaps_in_frame_num_value_allowed_flag = false;
    uint32_t pic_width_in_mbs_minus1 = 0;
    uint32_t pic_height_in_map_units_minus1 = 0;
    bool frame_mbs_only_flag = false;
    bool vui_parameters_present_flag = false;
    bool aspect_ratio_info_present_flag = false;  // of the VUI

    // Whether a decoder learns the shape of the pixels from it.
    bool StatesAspectRatio() const noexcept { return vui_parameters_present_flag && aspect_ratio_info_present_flag; }

    size_t bitsBeforeVuiFlag = 0;
    size_t bitsBeforeTrailingBits = 0;
};

// By seq_parameter_set_id.
using SpsTable = std::array<std::optional<Sps>, 32>;

// Fails, too, for anything but 8-bit 4:2:0 or monochrome video of a known profile and a sane size.
Parsed<Sps> ParseSps(std::span<const uint8_t> payload);

}  // namespace tarsk::h264
