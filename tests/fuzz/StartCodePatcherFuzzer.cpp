#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/h264/StartCodePatcher.h"
#include "streaming/FrameFormat.h"

// The patcher must agree with the plainest way to do its job, also from the start codes that the reader finds while it
// sums the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint8_t kCode[] = {0, 0, 0, 1};
    std::vector<uint8_t> expected(data, data + size);
    if (size > 4 && std::equal(kCode, kCode + 4, data)) {
        for (auto code = expected.begin(); code != expected.end();) {
            const auto next = std::search(code + 4, expected.end(), kCode, kCode + 4);
            for (int i = 0; i < 4; ++i)
                code[i] = static_cast<uint8_t>((next - code - 4) >> (24 - 8 * i));
            code = next;
        }
    }

    std::vector<uint8_t> frame(data, data + size);
    tarsk::h264::PatchStartCodes(frame);
    if (frame != expected)
        std::abort();

    frame.assign(data, data + size);
    tarsk::h264::StartCodeList found;
    if (tarsk::FramePayloadChecksum(frame, &found) != tarsk::FramePayloadChecksum(frame))
        std::abort();
    tarsk::h264::PatchStartCodes(frame, &found);
    if (frame != expected)
        std::abort();
    return 0;
}
