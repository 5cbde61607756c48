#include "foundation/h264/Sps.h"

#include <algorithm>
#include <cinttypes>

#include "foundation/h264/BitReader.h"
#include "foundation/h264/ScalingMatrix.h"
#include "foundation/h264/Vui.h"

namespace tarsk::h264 {
namespace {

constexpr uint32_t kMaxLog2Minus4 = 12;
constexpr uint32_t kMaxPicOrderCntType = 2;
constexpr uint32_t kMaxRefFramesInCycle = 255;
constexpr int64_t kMaxSideInMbs = 511;
constexpr std::array kProfiles{Profile::Cavlc444Intra, Profile::Baseline, Profile::Main,    Profile::Extended,
                               Profile::High,          Profile::High10,   Profile::High422, Profile::High444Predictive};

void ReadHighProfileFields(BitReader& reader, Sps& sps)
{
    sps.chroma_format_idc = static_cast<ChromaFormat>(reader.ReadUe());
    const bool is444 = sps.chroma_format_idc == ChromaFormat::Yuv444;
    if (is444)
        reader.ReadFlag();  // separate_colour_plane_flag
    sps.bit_depth_luma_minus8 = reader.ReadUe();
    sps.bit_depth_chroma_minus8 = reader.ReadUe();
    sps.qpprime_y_zero_transform_bypass_flag = reader.ReadFlag();
    if (reader.ReadFlag())  // seq_scaling_matrix_present_flag
        SkipScalingMatrix(reader, is444 ? 6 : 2);
}

void ReadPicOrderCntFields(BitReader& reader, Sps& sps)
{
    sps.pic_order_cnt_type = reader.ReadUe();
    if (sps.pic_order_cnt_type == 0) {
        sps.log2_max_pic_order_cnt_lsb_minus4 = reader.ReadUe(kMaxLog2Minus4);
    } else if (sps.pic_order_cnt_type == 1) {
        sps.delta_pic_order_always_zero_flag = reader.ReadFlag();
        reader.ReadSe();  // offset_for_non_ref_pic
        reader.ReadSe();  // offset_for_top_to_bottom_field
        const uint32_t num_ref_frames_in_pic_order_cnt_cycle = reader.ReadUe(kMaxRefFramesInCycle);
        for (uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; ++i)
            reader.ReadSe();  // offset_for_ref_frame
    }
}

void ReadGeometry(BitReader& reader, Sps& sps)
{
    sps.pic_width_in_mbs_minus1 = reader.ReadUe();
    sps.pic_height_in_map_units_minus1 = reader.ReadUe();
    sps.frame_mbs_only_flag = reader.ReadFlag();
    if (!sps.frame_mbs_only_flag)
        reader.ReadFlag();    // mb_adaptive_frame_field_flag
    reader.ReadFlag();        // direct_8x8_inference_flag
    if (reader.ReadFlag()) {  // frame_cropping_flag
        for (int side = 0; side < 4; ++side)
            reader.ReadUe();  // frame_crop_left_offset, right, top and bottom
    }
}

int64_t FieldsPerFrame(const Sps& sps) noexcept
{
    return sps.frame_mbs_only_flag ? 1 : 2;
}

int64_t PicWidthInMbs(const Sps& sps) noexcept
{
    return int64_t{sps.pic_width_in_mbs_minus1} + 1;
}

int64_t FrameHeightInMbs(const Sps& sps) noexcept
{
    return FieldsPerFrame(sps) * (int64_t{sps.pic_height_in_map_units_minus1} + 1);
}

bool CheckSps(const Sps& sps)
{
    if (std::ranges::find(kProfiles, sps.profile_idc) == kProfiles.end())
        return Reject("Invalid profile: %d\n", static_cast<int>(sps.profile_idc));
    if (sps.chroma_format_idc > ChromaFormat::Yuv420 || sps.bit_depth_luma_minus8 > 0 ||
        sps.bit_depth_chroma_minus8 > 0 || sps.qpprime_y_zero_transform_bypass_flag)
        return Reject("Only support 8-bit 4:2:0 format\n");
    if (sps.pic_order_cnt_type > kMaxPicOrderCntType)
        return Reject("Invalid poc type(%u)\n", sps.pic_order_cnt_type);
    if (PicWidthInMbs(sps) > kMaxSideInMbs || FrameHeightInMbs(sps) > kMaxSideInMbs)
        return Reject("Invalid Dimension(%" PRId64 "x%" PRId64 ")\n", PicWidthInMbs(sps), FrameHeightInMbs(sps));
    if (sps.profile_idc == Profile::Baseline && !sps.frame_mbs_only_flag)
        return Reject("Interlace is not support for BASELINE\n");
    return true;
}

}  // namespace

Parsed<Sps> ParseSps(std::span<const uint8_t> payload)
{
    BitReader reader(payload);
    Sps sps;
    sps.profile_idc = static_cast<Profile>(reader.ReadBits(8));
    reader.ReadBits(8);  // the constraint_set flags
    reader.ReadBits(8);  // level_idc
    sps.seq_parameter_set_id = reader.ReadUe();
    if (sps.seq_parameter_set_id >= std::tuple_size_v<SpsTable>)
        return Fail(Status::BadSpsId, "Invalid sps id: %u\n", sps.seq_parameter_set_id);

    if (sps.profile_idc >= Profile::High || sps.profile_idc == Profile::Cavlc444Intra)
        ReadHighProfileFields(reader, sps);
    sps.log2_max_frame_num_minus4 = reader.ReadUe(kMaxLog2Minus4);
    ReadPicOrderCntFields(reader, sps);
    reader.ReadUe();  // max_num_ref_frames
    sps.gaps_in_frame_num_value_allowed_flag = reader.ReadFlag();
    ReadGeometry(reader, sps);

    sps.bitsBeforeVuiFlag = reader.BitsRead();
    sps.vui_parameters_present_flag = reader.ReadFlag();
    if (sps.vui_parameters_present_flag) {
        const std::optional<Vui> vui = ParseVuiParameters(reader);
        if (!vui)
            return Fail(Status::BadSyntax, "decode_vui_parameters fail\n");
        sps.aspect_ratio_info_present_flag = vui->aspect_ratio_info_present_flag;
    }
    sps.bitsBeforeTrailingBits = reader.BitsRead();
    if (reader.Failed() || !CheckSps(sps))
        return Status::BadSyntax;
    return sps;
}

}  // namespace tarsk::h264
