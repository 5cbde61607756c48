/*
 * Prepares a frame in two separate steps: one corrects the pixel shape in its SPS, the other
 * overwrites its start codes with lengths. The correction searches for start codes, so it has to
 * come first.
 */
#include "foundation/h264/ItemCorrection.h"

#include "foundation/h264/AccessUnit.h"
#include "foundation/h264/Rewriter.h"
#include "foundation/h264/StartCodePatcher.h"
#include "foundation/log/Log.h"

namespace tarsk {

std::span<uint8_t> ItemCorrection(FrameSize size, std::span<uint8_t> frame, bool isKeyFrame,
                                  std::vector<uint8_t>& buffer)
{
    const h264::AspectRatio sar = h264::SampleAspectRatioOf(size);
    // The table lookup comes first, so that frames of other sizes are never scanned.
    if (!h264::Reduce(sar) || (!isKeyFrame && !h264::CarriesSpsWithoutAspectRatio(frame)))
        return frame;
    // Growing the buffer may move it, which invalidates a frame returned by an earlier call.
    if (const size_t capacity = frame.size() + h264::kRewriteHeadroom; buffer.size() < capacity)
        buffer.resize(capacity);

    const auto result = h264::enc_h264Correct({frame, buffer, sar});
    // An empty result means that the rewrite failed, and the caller gets its frame back.
    if (!result.frame.empty())
        return result.frame;
    LOG_ERROR("enc_h264Correct:width=%u, height=%u.", size.width, size.height);
    return frame;
}

void PluginPatchVideoNALUDelimiters(std::span<uint8_t> frame, bool isKeyFrame, const h264::StartCodeList* startCodes)
{
    const h264::SliceCounts slices = h264::PatchStartCodes(frame, startCodes);
    if (isKeyFrame) {
        for (size_t i = 0; i < slices.nonIdr; ++i)
            LOG_ERROR("raw stream is P frame, but type flag is I frame.");
    } else {
        for (size_t i = 0; i < slices.idr; ++i)
            LOG_ERROR("raw stream is I frame, but type flag is P frame.");
    }
}

}  // namespace tarsk
