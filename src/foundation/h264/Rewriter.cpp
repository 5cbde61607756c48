#include "foundation/h264/Rewriter.h"

#include <algorithm>
#include <vector>

#include "foundation/h264/AccessUnit.h"
#include "foundation/h264/BitReader.h"
#include "foundation/h264/BitWriter.h"
#include "foundation/h264/StartCode.h"
#include "foundation/h264/Vui.h"

namespace tarsk::h264 {
namespace {

bool CheckCapacity(std::span<const uint8_t> output, size_t length)
{
    return output.size() >= length || Reject("Error: cureFrameLength < OrgFrameLength\n");
}

bool CheckContext(const H264CorrectContext& context)
{
    if (!context.frame.data())
        return Reject("Error: NULL orignal pointer\n");
    if (!context.output.data())
        return Reject("Error: NULL currect  pointer\n");
    return CheckCapacity(context.output, context.frame.size());
}

void CopyBits(BitReader& reader, BitWriter& writer, size_t end)
{
    for (size_t bit = reader.BitsRead(); bit < end; ++bit)
        writer.WriteFlag(reader.ReadFlag());
}

// A VUI of its own keeps all its fields, behind the ratio.
void AppendSpsWithAspectRatio(std::vector<uint8_t>& bytes, std::span<const uint8_t> payload, const Sps& sps,
                              AspectRatio sar)
{
    BitReader reader(payload);
    BitWriter writer(bytes);
    CopyBits(reader, writer, sps.bitsBeforeVuiFlag);
    reader.ReadFlag();
    writer.WriteFlag(true);  // vui_parameters_present_flag
    if (sps.vui_parameters_present_flag) {
        reader.ReadFlag();  // aspect_ratio_info_present_flag
        WriteAspectRatioInfo(writer, sar);
        CopyBits(reader, writer, sps.bitsBeforeTrailingBits);
    } else {
        WriteVuiParameters(writer, sar);
    }
    writer.WriteRbspTrailingBits();
}

std::vector<uint8_t> WriteParameterSets(std::span<const ParameterSet> parameterSets, AspectRatio sar)
{
    std::vector<uint8_t> bytes;
    for (const auto& [unit, sps] : parameterSets) {
        bytes.insert(bytes.end(), kLongStartCode.begin(), kLongStartCode.end());
        bytes.push_back(ReferenceHeader(unit.nal_unit_type));
        if (sps && !sps->StatesAspectRatio())
            AppendSpsWithAspectRatio(bytes, unit.payload, *sps, sar);
        else
            bytes.insert(bytes.end(), unit.payload.begin(), unit.payload.end());
    }
    return bytes;
}

H264CorrectResult Rewrite(const H264CorrectContext& context, const AccessUnit& accessUnit, AspectRatio sar)
{
    const std::vector<uint8_t> head = WriteParameterSets(accessUnit.parameterSets, sar);
    const std::span last = accessUnit.parameterSets.back().unit.payload;
    const std::span tail(last.data() + last.size(), context.frame.data() + context.frame.size());

    const size_t length = head.size() + tail.size();
    if (!CheckCapacity(context.output, length))
        return {Status::BadContext};
    std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), context.output.begin()));
    return {Status::Ok, context.output.first(length)};
}

}  // namespace

H264CorrectResult enc_h264Correct(const H264CorrectContext& context)
{
    if (!CheckContext(context))
        return {Status::BadContext};
    const auto [accessUnit, status] = ParseAccessUnit(context.frame);
    if (!accessUnit)
        return {status};
    if (!accessUnit->lastSps || !accessUnit->hasPps)
        return {};
    if (accessUnit->lastSps->StatesAspectRatio())
        return {Status::VuiPresent};
    const auto sar = Reduce(context.sar);
    return sar ? Rewrite(context, *accessUnit, *sar) : H264CorrectResult{};
}

}  // namespace tarsk::h264
