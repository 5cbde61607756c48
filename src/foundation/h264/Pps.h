// pic_parameter_set_rbsp(), H.264 clause 7.3.2.2.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "foundation/h264/Diagnostics.h"
#include "foundation/h264/Sps.h"

namespace tarsk::h264 {

inline constexpr uint32_t kMaxRefIdxActive = 32;

// The fields that the checks and the slice-header parser need.
struct Pps {
    uint8_t pic_parameter_set_id = 0;
    uint8_t seq_parameter_set_id = 0;
    bool entropy_coding_mode_flag = false;
    bool bottom_field_pic_order_in_frame_present_flag = false;
    uint32_t num_slice_groups_minus1 = 0;
    uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    bool weighted_pred_flag = false;
    uint8_t weighted_bipred_idc = 0;
    int32_t pic_init_qp_minus26 = 0;
    bool deblocking_filter_control_present_flag = false;
    bool redundant_pic_cnt_present_flag = false;
    bool transform_8x8_mode_flag = false;
    bool pic_scaling_matrix_present_flag = false;
    int32_t second_chroma_qp_index_offset = 0;  // 0 when absent, so that the checks see only what was sent

    bool accepted = false;  // false when it uses what the profile of its SPS does not allow: no slice may refer to it
};

// By pic_parameter_set_id.
using PpsTable = std::array<std::optional<Pps>, 256>;

Parsed<Pps> ParsePps(std::span<const uint8_t> payload, const SpsTable& spsTable);

}  // namespace tarsk::h264
