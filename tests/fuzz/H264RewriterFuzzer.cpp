#include <cstdlib>
#include <vector>

#include "foundation/h264/Rewriter.h"

using namespace tarsk::h264;

// What the rewriter writes must parse again, and then have its VUI.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The size picks the ratio, or none, and an output that is often just too small.
    const AspectRatio sar{static_cast<uint16_t>(size % 3), 256};
    std::vector<uint8_t> output(size + size % 32);
    const auto corrected = enc_h264Correct({{data, size}, output, sar}).frame;
    if (corrected.empty())
        return 0;

    std::vector<uint8_t> second(corrected.size());
    if (enc_h264Correct({corrected, second, sar}).status != Status::VuiPresent)
        std::abort();
    return 0;
}
