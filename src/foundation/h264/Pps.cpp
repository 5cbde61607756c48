/*
 * Parses a PPS field by field in bitstream order, then checks it against the profile of the SPS it
 * refers to. Ids out of range, an unknown SPS or broken syntax give a failure status, whereas a
 * breach of the profile's limits only leaves `accepted` false in a PPS that is still returned.
 * Since a failed reader stays failed and gives zeros, the read functions don't check each value.
 */
#include "foundation/h264/Pps.h"

#include <bit>

#include "foundation/h264/BitReader.h"
#include "foundation/h264/ScalingMatrix.h"

namespace tarsk::h264 {
namespace {

constexpr uint32_t kMaxSliceGroups = 8;

enum class SliceGroupMapType : uint32_t { Interleaved, Dispersed, Foreground, BoxOut, RasterScan, Wipe, Explicit };

// The map itself is not kept, but its length varies, so it must be read through to reach the
// fields behind it.
void SkipSliceGroupMap(BitReader& reader, uint32_t num_slice_groups_minus1)
{
    using enum SliceGroupMapType;
    // A type above 6 fails the reader and comes back as 0, which is Interleaved; its loop then
    // reads at most eight zeros.
    switch (static_cast<SliceGroupMapType>(reader.ReadUe(static_cast<uint32_t>(Explicit)))) {
    case Interleaved:
        for (uint32_t group = 0; group <= num_slice_groups_minus1; ++group)
            reader.ReadUe();  // run_length_minus1
        break;
    case Dispersed: break;
    case Foreground:
        // One round fewer than there are groups: the last group is the background and has no
        // rectangle.
        for (uint32_t group = 0; group < num_slice_groups_minus1; ++group) {
            reader.ReadUe();  // top_left
            reader.ReadUe();  // bottom_right
        }
        break;
    case BoxOut:
    case RasterScan:
    case Wipe:
        reader.ReadFlag();  // slice_group_change_direction_flag
        reader.ReadUe();    // slice_group_change_rate_minus1
        break;
    case Explicit:
        const uint32_t pic_size_in_map_units_minus1 = reader.ReadUe();
        // An id takes as many bits as the highest one needs: with three groups the highest is 2,
        // so 2 bits; with eight it is 7, so 3. The count comes from the stream and can approach
        // 2^32, so the loop must stop once the reader fails.
        for (uint32_t i = 0; i <= pic_size_in_map_units_minus1 && !reader.Failed(); ++i)
            reader.ReadBits(std::bit_width(num_slice_groups_minus1));  // slice_group_id
        break;
    }
}

void ReadCodingFields(BitReader& reader, Pps& pps)
{
    pps.entropy_coding_mode_flag = reader.ReadFlag();
    pps.bottom_field_pic_order_in_frame_present_flag = reader.ReadFlag();
    // The limit of 7 also bounds the loops over the groups.
    pps.num_slice_groups_minus1 = reader.ReadUe(kMaxSliceGroups - 1);
    if (pps.num_slice_groups_minus1 > 0)
        SkipSliceGroupMap(reader, pps.num_slice_groups_minus1);
    pps.num_ref_idx_l0_default_active_minus1 = reader.ReadUe();
    pps.num_ref_idx_l1_default_active_minus1 = reader.ReadUe();
    pps.weighted_pred_flag = reader.ReadFlag();
    pps.weighted_bipred_idc = static_cast<uint8_t>(reader.ReadBits(2));
    pps.pic_init_qp_minus26 = reader.ReadSe();
    reader.ReadSe();  // pic_init_qs_minus26
    reader.ReadSe();  // chroma_qp_index_offset
    pps.deblocking_filter_control_present_flag = reader.ReadFlag();
    reader.ReadFlag();  // constrained_intra_pred_flag
    pps.redundant_pic_cnt_present_flag = reader.ReadFlag();
}

void ReadHighProfileFields(BitReader& reader, Pps& pps)
{
    pps.transform_8x8_mode_flag = reader.ReadFlag();
    pps.pic_scaling_matrix_present_flag = reader.ReadFlag();
    if (pps.pic_scaling_matrix_present_flag)
        SkipScalingMatrix(reader, pps.transform_8x8_mode_flag ? 2 : 0);  // no 4:4:4 SPS is accepted
    pps.second_chroma_qp_index_offset = reader.ReadSe();
}

bool CheckNoHighProfileTools(const Pps& pps, const char* profileName)
{
    if (pps.transform_8x8_mode_flag || pps.pic_scaling_matrix_present_flag || pps.second_chroma_qp_index_offset != 0)
        return Reject("Invalid syntax for %s\n", profileName);
    return true;
}

// Main and High share these limits. Baseline allows slice groups and redundant pictures, so
// CheckBaseline does not call this.
bool CheckNoErrorResilienceTools(const Pps& pps, const char* profileName)
{
    if (pps.num_slice_groups_minus1 > 0)
        return Reject("Invalid num_slice_groups_minus1(%u) for %s\n", pps.num_slice_groups_minus1, profileName);
    if (pps.redundant_pic_cnt_present_flag)
        return Reject("Invalid redundant_pic_cnt_present(1) for %s\n", profileName);
    return true;
}

bool CheckBaseline(const Pps& pps)
{
    if (pps.entropy_coding_mode_flag)
        return Reject("CABAC is not valid for BASELINE\n");
    if (pps.weighted_pred_flag || pps.weighted_bipred_idc != 0)
        return Reject("Weighted predition is invalid for BASELINE\n");
    return CheckNoHighProfileTools(pps, "BASELINE");
}

bool CheckPps(const Pps& pps, Profile profile)
{
    // Adding 1 cannot wrap, as ReadUe returns at most 2^32 - 2.
    const uint32_t countL0 = pps.num_ref_idx_l0_default_active_minus1 + 1;
    const uint32_t countL1 = pps.num_ref_idx_l1_default_active_minus1 + 1;
    if (countL0 > kMaxRefIdxActive || countL1 > kMaxRefIdxActive)
        return Reject("Invalid reference count(%u, %u)\n", countL0, countL1);

    switch (profile) {
    case Profile::Baseline: return CheckBaseline(pps);
    case Profile::Main: return CheckNoErrorResilienceTools(pps, "MAIN") && CheckNoHighProfileTools(pps, "MAIN");
    // High may use the 8x8 transform, scaling matrices and a second chroma offset, so only the
    // other group of tools is checked.
    case Profile::High: return CheckNoErrorResilienceTools(pps, "HP");
    // Other profiles have to meet only the reference count limit above.
    default: return true;
    }
}

}  // namespace

Parsed<Pps> ParsePps(std::span<const uint8_t> payload, const SpsTable& spsTable)
{
    BitReader reader(payload);
    // A failed read gives id 0 and passes the range test; the failure shows at the Failed check
    // below, unless the SPS lookup fails first.
    const uint32_t pic_parameter_set_id = reader.ReadUe();
    if (pic_parameter_set_id >= std::tuple_size_v<PpsTable>)
        return Fail(Status::BadPpsId, "INvalid pps_id\n");
    const uint32_t seq_parameter_set_id = reader.ReadUe();
    // Both ids are checked before they serve as an index or are narrowed to eight bits.
    if (seq_parameter_set_id >= spsTable.size())
        return Fail(Status::BadSpsId, "Invalid sps_id(%u) referenced in pps\n", seq_parameter_set_id);
    const std::optional<Sps>& sps = spsTable[seq_parameter_set_id];
    if (!sps)
        return Fail(Status::UnknownSps, "Sps referenced in pps is invalid\n");

    Pps pps{.pic_parameter_set_id = static_cast<uint8_t>(pic_parameter_set_id),
            .seq_parameter_set_id = static_cast<uint8_t>(seq_parameter_set_id)};
    ReadCodingFields(reader, pps);
    // No flag announces these fields: they are present when bits remain ahead of the stop bit.
    if (reader.MoreRbspData())
        ReadHighProfileFields(reader, pps);
    // Must come before CheckPps, which would take the zeros of a failed reader for real values.
    if (reader.Failed())
        return Status::BadSyntax;
    pps.accepted = CheckPps(pps, sps->profile_idc);
    return pps;
}

}  // namespace tarsk::h264
