#include "foundation/h264/SliceHeader.h"

#include <cinttypes>
#include <cstdlib>

#include "foundation/h264/BitReader.h"

namespace tarsk::h264 {
namespace {

// slice_type is one of these, plus kSliceTypes when all slices of the picture share it.
enum class SliceType { P, B, I, SP, SI };
constexpr uint32_t kSliceTypes = 5;

enum class PicNumsModification : uint32_t { Subtract, Add, LongTerm, End };

enum class MemoryManagementOperation : uint32_t {
    End,
    UnmarkShortTerm,
    UnmarkLongTerm,
    ShortTermToLongTerm,
    SetMaxLongTermIndex,
    UnmarkAll,
    MarkCurrentLongTerm,
};

constexpr int64_t kBaseQp = 26;
constexpr int64_t kMaxQp = 51;
constexpr int64_t kMaxFilterOffset = 12;
constexpr uint32_t kDeblockingFilterOff = 1;
constexpr uint32_t kExplicitBipred = 1;

// What follows pic_parameter_set_id, where the syntax depends on the parameter sets.
class SliceHeaderParser {
public:
    SliceHeaderParser(BitReader& reader, const NalUnit& unit, SliceType type, const Sps& sps, const Pps& pps)
        : m_reader(reader), m_unit(unit), m_type(type), m_sps(sps), m_pps(pps)
    {
    }

    Parsed<SliceHeader> Parse(std::optional<uint32_t> prevRefFrameNum);

private:
    bool IsIdr() const { return m_unit.nal_unit_type == NalUnitType::IdrSlice; }
    unsigned FrameNumBits() const { return m_sps.log2_max_frame_num_minus4 + 4; }

    PictureStructure ReadPictureStructure();
    bool CheckFrameNum(uint32_t frame_num, uint32_t prevRefFrameNum) const;
    void SkipPicOrderCnt(PictureStructure structure);
    void SkipInterPrediction();
    void SkipRefPicListModification();
    void SkipPredWeights(uint32_t num_ref_idx_active_minus1);
    void SkipDecRefPicMarking();
    bool ReadAndCheckQp();
    bool ReadAndCheckDeblockingFilter();

    BitReader& m_reader;
    const NalUnit& m_unit;
    SliceType m_type;
    const Sps& m_sps;
    const Pps& m_pps;
};

Parsed<SliceHeader> SliceHeaderParser::Parse(std::optional<uint32_t> prevRefFrameNum)
{
    SliceHeader header{.isReference = m_unit.nal_ref_idc != 0};
    header.frame_num = m_reader.ReadBits(FrameNumBits());
    header.structure = ReadPictureStructure();
    if (header.structure == PictureStructure::Frame && prevRefFrameNum &&
        !CheckFrameNum(header.frame_num, *prevRefFrameNum))
        return Status::BadSyntax;

    if (IsIdr())
        m_reader.ReadUe();  // idr_pic_id
    SkipPicOrderCnt(header.structure);
    if (m_pps.redundant_pic_cnt_present_flag)
        m_reader.ReadUe();  // redundant_pic_cnt
    if (m_type != SliceType::I)
        SkipInterPrediction();
    if (header.isReference)
        SkipDecRefPicMarking();
    if (m_pps.entropy_coding_mode_flag && m_type != SliceType::I)
        m_reader.ReadUe();  // cabac_init_idc

    if (!ReadAndCheckQp() || !ReadAndCheckDeblockingFilter() || m_reader.Failed())
        return Status::BadSyntax;
    return header;
}

PictureStructure SliceHeaderParser::ReadPictureStructure()
{
    if (m_sps.frame_mbs_only_flag || !m_reader.ReadFlag())  // field_pic_flag
        return PictureStructure::Frame;
    const bool bottom_field_flag = m_reader.ReadFlag();
    return bottom_field_flag ? PictureStructure::BottomField : PictureStructure::TopField;
}

bool SliceHeaderParser::CheckFrameNum(uint32_t frame_num, uint32_t prevRefFrameNum) const
{
    if (m_sps.gaps_in_frame_num_value_allowed_flag || frame_num == 0)
        return true;
    const bool mustWrap = prevRefFrameNum == (uint32_t{1} << FrameNumBits()) - 1;
    if (mustWrap || frame_num < prevRefFrameNum || frame_num > prevRefFrameNum + 1)
        return Reject("ERROR: frame_num start from %u, prev_frame_num(%u)\n", frame_num, prevRefFrameNum);
    return true;
}

void SliceHeaderParser::SkipPicOrderCnt(PictureStructure structure)
{
    if (m_sps.pic_order_cnt_type == 0)
        m_reader.ReadBits(m_sps.log2_max_pic_order_cnt_lsb_minus4 + 4);  // pic_order_cnt_lsb
    else if (m_sps.pic_order_cnt_type == 1 && !m_sps.delta_pic_order_always_zero_flag)
        m_reader.ReadSe();  // delta_pic_order_cnt[0]
    else
        return;
    if (m_pps.bottom_field_pic_order_in_frame_present_flag && structure == PictureStructure::Frame)
        m_reader.ReadSe();  // delta_pic_order_cnt_bottom or delta_pic_order_cnt[1]
}

// From direct_spatial_mv_pred_flag through pred_weight_table().
void SliceHeaderParser::SkipInterPrediction()
{
    const bool isB = m_type == SliceType::B;
    if (isB)
        m_reader.ReadFlag();  // direct_spatial_mv_pred_flag

    uint32_t num_ref_idx_l0_active_minus1 = m_pps.num_ref_idx_l0_default_active_minus1;
    uint32_t num_ref_idx_l1_active_minus1 = m_pps.num_ref_idx_l1_default_active_minus1;
    if (m_reader.ReadFlag()) {  // num_ref_idx_active_override_flag
        num_ref_idx_l0_active_minus1 = m_reader.ReadUe(kMaxRefIdxActive - 1);
        if (isB)
            num_ref_idx_l1_active_minus1 = m_reader.ReadUe(kMaxRefIdxActive - 1);
    }

    SkipRefPicListModification();
    if (isB)
        SkipRefPicListModification();

    if (isB ? m_pps.weighted_bipred_idc == kExplicitBipred : m_pps.weighted_pred_flag) {
        m_reader.ReadUe();  // luma_log2_weight_denom
        if (m_sps.chroma_format_idc != ChromaFormat::Monochrome)
            m_reader.ReadUe();  // chroma_log2_weight_denom
        SkipPredWeights(num_ref_idx_l0_active_minus1);
        if (isB)
            SkipPredWeights(num_ref_idx_l1_active_minus1);
    }
}

void SliceHeaderParser::SkipRefPicListModification()
{
    if (!m_reader.ReadFlag())  // ref_pic_list_modification_flag
        return;
    constexpr auto kEnd = static_cast<uint32_t>(PicNumsModification::End);
    while (m_reader.ReadUe(kEnd) != kEnd && !m_reader.Failed())  // modification_of_pic_nums_idc
        m_reader.ReadUe();                                       // abs_diff_pic_num_minus1 or long_term_pic_num
}

void SliceHeaderParser::SkipPredWeights(uint32_t num_ref_idx_active_minus1)
{
    const auto skipWeightAndOffset = [this] {
        m_reader.ReadSe();
        m_reader.ReadSe();
    };
    for (uint32_t i = 0; i <= num_ref_idx_active_minus1; ++i) {
        if (m_reader.ReadFlag())  // luma_weight_flag
            skipWeightAndOffset();
        if (m_sps.chroma_format_idc != ChromaFormat::Monochrome && m_reader.ReadFlag()) {  // chroma_weight_flag
            skipWeightAndOffset();                                                         // Cb
            skipWeightAndOffset();                                                         // Cr
        }
    }
}

void SliceHeaderParser::SkipDecRefPicMarking()
{
    if (IsIdr()) {
        m_reader.ReadFlag();  // no_output_of_prior_pics_flag
        m_reader.ReadFlag();  // long_term_reference_flag
        return;
    }
    if (!m_reader.ReadFlag())  // adaptive_ref_pic_marking_mode_flag
        return;

    using enum MemoryManagementOperation;
    for (;;) {
        const MemoryManagementOperation operation{m_reader.ReadUe(static_cast<uint32_t>(MarkCurrentLongTerm))};
        if (operation == End)
            return;
        if (operation != UnmarkAll)
            m_reader.ReadUe();  // the picture or the index that it concerns
        if (operation == ShortTermToLongTerm)
            m_reader.ReadUe();  // long_term_frame_idx
    }
}

bool SliceHeaderParser::ReadAndCheckQp()
{
    const int32_t slice_qp_delta = m_reader.ReadSe();
    const int64_t qp = kBaseQp + m_pps.pic_init_qp_minus26 + slice_qp_delta;
    if (qp < 0 || qp > kMaxQp)
        return Reject("QP out of range\n");
    return true;
}

bool SliceHeaderParser::ReadAndCheckDeblockingFilter()
{
    if (!m_pps.deblocking_filter_control_present_flag)
        return true;
    if (m_reader.ReadUe() == kDeblockingFilterOff)  // disable_deblocking_filter_idc
        return true;
    const int64_t alpha = 2 * int64_t{m_reader.ReadSe()};  // slice_alpha_c0_offset_div2
    const int64_t beta = 2 * int64_t{m_reader.ReadSe()};   // slice_beta_offset_div2
    if (std::abs(alpha) > kMaxFilterOffset || std::abs(beta) > kMaxFilterOffset)
        return Reject("Invalid slice_alpha_c0_offset(%" PRId64 "), slice_beta_offset(%" PRId64 ")\n", alpha, beta);
    return true;
}

}  // namespace

Parsed<SliceHeader> ParseSliceHeader(const NalUnit& unit, const SpsTable& spsTable, const PpsTable& ppsTable,
                                     std::optional<uint32_t> prevRefFrameNum)
{
    BitReader reader(unit.payload);
    reader.ReadUe();  // first_mb_in_slice
    const uint32_t slice_type = reader.ReadUe();
    if (reader.Failed())
        return Status::BadSyntax;
    if (slice_type >= 2 * kSliceTypes)
        return Fail(Status::BadSyntax, "slice type too large\n");
    const auto type = static_cast<SliceType>(slice_type % kSliceTypes);
    if (type == SliceType::SP || type == SliceType::SI)
        return Fail(Status::BadSyntax, "slice_type(%u) not supported\n", slice_type);
    if (unit.nal_unit_type == NalUnitType::IdrSlice && type != SliceType::I)
        return Fail(Status::BadSyntax, "IDR Nal containing Non-IDR slice\n");

    const uint32_t pic_parameter_set_id = reader.ReadUe();
    if (pic_parameter_set_id >= ppsTable.size())
        return Fail(Status::BadPpsId, "pps_id out of range");
    const std::optional<Pps>& pps = ppsTable[pic_parameter_set_id];
    if (!pps || !pps->accepted)
        return Fail(Status::BadPpsId, "PPS referenced in slice header is invalid\n");
    const std::optional<Sps>& sps = spsTable[pps->seq_parameter_set_id];
    if (!sps)
        return Fail(Status::UnknownSps, "non existing SPS referenced\n\n");

    return SliceHeaderParser(reader, unit, type, *sps, *pps).Parse(prevRefFrameNum);
}

}  // namespace tarsk::h264
