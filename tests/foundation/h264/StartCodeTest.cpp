#include "foundation/h264/StartCode.h"

#include <gtest/gtest.h>

#include "foundation/h264/StartCodePatcher.h"
#include "foundation/h264/Syntax.h"

namespace tarsk::test {
namespace {

TEST(StartCode, IsFoundAtEveryOffsetOfABlockAndOfTheRemainder)
{
    for (const uint8_t filler : {0x00, 0x01, 0xFF}) {
        for (size_t size = 3; size < 110; ++size) {
            for (size_t at = 0; at + 3 <= size; ++at) {
                Bytes bytes(size, filler);
                bytes[at] = bytes[at + 1] = 0;
                bytes[at + 2] = 1;
                ASSERT_EQ(h264::FindStartCode(bytes, 0), at) << size;
                ASSERT_EQ(h264::FindStartCode(bytes, at + 1), size) << at;
            }
        }
    }
}

TEST(StartCodePatcher, ReplacesFourByteStartCodesWithLengths)
{
    const Bytes code{0, 0, 0, 1};
    const Bytes big(0x010203, 0x65);
    const std::pair<Bytes, Bytes> cases[] = {
        {Join({code, {0x67, 9}, code, {0x68}, code, big}),
         Join({{0, 0, 0, 2, 0x67, 9}, {0, 0, 0, 1, 0x68}, {0, 1, 2, 3}, big})},
        // A three-byte start code and a trailing zero are data.
        {Join({code, {0x68, 0, 0, 1, 0x65, 0}, code, {9, 9}}), {0, 0, 0, 6, 0x68, 0, 0, 1, 0x65, 0, 0, 0, 0, 2, 9, 9}},
        {Join({code, code, {9, 9}, code}), {0, 0, 0, 0, 0, 0, 0, 2, 9, 9, 0, 0, 0, 0}},
        {code, code},
        {Join({{0, 0, 1, 9}, code, {9, 9}}), Join({{0, 0, 1, 9}, code, {9, 9}})},
    };
    for (auto [frame, expected] : cases) {
        h264::PatchStartCodes(frame);
        EXPECT_EQ(frame, expected);
    }
}

}  // namespace
}  // namespace tarsk::test
