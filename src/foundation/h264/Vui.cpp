#include "foundation/h264/Vui.h"

#include "foundation/h264/Diagnostics.h"

namespace tarsk::h264 {
namespace {

constexpr uint32_t kExtendedSar = 255;
constexpr uint32_t kMaxCpbCount = 32;

void ReadPictureDescription(BitReader& reader, Vui& vui)
{
    vui.aspect_ratio_info_present_flag = reader.ReadFlag();
    if (vui.aspect_ratio_info_present_flag && reader.ReadBits(8) == kExtendedSar) {  // aspect_ratio_idc
        reader.ReadBits(16);                                                         // sar_width
        reader.ReadBits(16);                                                         // sar_height
    }
    if (reader.ReadFlag())           // overscan_info_present_flag
        reader.ReadFlag();           // overscan_appropriate_flag
    if (reader.ReadFlag()) {         // video_signal_type_present_flag
        reader.ReadBits(3);          // video_format
        reader.ReadFlag();           // video_full_range_flag
        if (reader.ReadFlag())       // colour_description_present_flag
            reader.ReadBits(3 * 8);  // colour_primaries, transfer_characteristics, matrix_coefficients
    }
    if (reader.ReadFlag()) {  // chroma_loc_info_present_flag
        reader.ReadUe();      // chroma_sample_loc_type_top_field
        reader.ReadUe();      // chroma_sample_loc_type_bottom_field
    }
}

bool SkipTimingInfo(BitReader& reader)
{
    const uint32_t num_units_in_tick = reader.ReadBits(32);
    if (num_units_in_tick == 0)
        return Reject("sps->num_units_in_tick: %u\n", num_units_in_tick);
    reader.ReadBits(32);  // time_scale
    reader.ReadFlag();    // fixed_frame_rate_flag
    return true;
}

void SkipHrdParameters(BitReader& reader)
{
    const uint32_t cpb_cnt_minus1 = reader.ReadUe(kMaxCpbCount - 1);
    reader.ReadBits(2 * 4);  // bit_rate_scale, cpb_size_scale
    for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
        reader.ReadUe();    // bit_rate_value_minus1
        reader.ReadUe();    // cpb_size_value_minus1
        reader.ReadFlag();  // cbr_flag
    }
    reader.ReadBits(4 * 5);  // the lengths of the three delays, time_offset_length
}

void SkipBitstreamRestriction(BitReader& reader)
{
    reader.ReadFlag();  // motion_vectors_over_pic_boundaries_flag
    reader.ReadUe();    // max_bytes_per_pic_denom
    reader.ReadUe();    // max_bits_per_mb_denom
    reader.ReadUe();    // log2_max_mv_length_horizontal
    reader.ReadUe();    // log2_max_mv_length_vertical
    reader.ReadUe();    // max_num_reorder_frames
    reader.ReadUe();    // max_dec_frame_buffering
}

}  // namespace

std::optional<Vui> ParseVuiParameters(BitReader& reader)
{
    Vui vui;
    ReadPictureDescription(reader, vui);
    if (reader.ReadFlag() && !SkipTimingInfo(reader))  // timing_info_present_flag
        return std::nullopt;
    const bool nal_hrd_parameters_present_flag = reader.ReadFlag();
    if (nal_hrd_parameters_present_flag)
        SkipHrdParameters(reader);
    const bool vcl_hrd_parameters_present_flag = reader.ReadFlag();
    if (vcl_hrd_parameters_present_flag)
        SkipHrdParameters(reader);
    if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag)
        reader.ReadFlag();  // low_delay_hrd_flag
    reader.ReadFlag();      // pic_struct_present_flag
    if (reader.ReadFlag())  // bitstream_restriction_flag
        SkipBitstreamRestriction(reader);
    return reader.Failed() ? std::nullopt : std::optional(vui);
}

void WriteVuiParameters(BitWriter& writer, AspectRatio sar)
{
    WriteAspectRatioInfo(writer, sar);
    writer.WriteBits(8, 0);  // the flags from overscan_info_present_flag to bitstream_restriction_flag
}

void WriteAspectRatioInfo(BitWriter& writer, AspectRatio sar)
{
    writer.WriteFlag(true);             // aspect_ratio_info_present_flag
    writer.WriteBits(8, kExtendedSar);  // aspect_ratio_idc
    writer.WriteBits(16, sar.width);
    writer.WriteBits(16, sar.height);
}

}  // namespace tarsk::h264
