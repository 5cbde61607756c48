/*
 * Checks the search for three-byte start codes and the patcher that turns four-byte ones into
 * lengths, both on small buffers built by hand. The search is tried over a grid of sizes, offsets
 * and filler bytes. The patcher works in place, so its cases pair a frame with the bytes it must
 * hold afterwards.
 */
#include "foundation/h264/StartCode.h"

#include <gtest/gtest.h>

#include "foundation/h264/StartCodePatcher.h"
#include "foundation/h264/Syntax.h"

namespace tarsk::test {
namespace {

TEST(StartCode, IsFoundAtEveryOffsetOfABlockAndOfTheRemainder)
{
    // Lone zeros, at even and at odd places, are no start code.
    const std::pair<uint8_t, uint8_t> fillers[] = {
        {0x00, 0x00}, {0x01, 0x01}, {0xFF, 0xFF}, {0x00, 0x07}, {0x07, 0x00}};
    for (const auto& [even, odd] : fillers) {
        for (size_t size = 3; size < 110; ++size) {
            for (size_t at = 0; at + 3 <= size; ++at) {
                Bytes bytes(size);
                for (size_t i = 0; i < size; ++i)
                    bytes[i] = i % 2 == 0 ? even : odd;
                bytes[at] = bytes[at + 1] = 0;
                bytes[at + 2] = 1;
                ASSERT_EQ(h264::FindStartCode(bytes, 0), at) << size;
                // From one byte further on there is no code left, which the search reports as the
                // size of the buffer.
                ASSERT_EQ(h264::FindStartCode(bytes, at + 1), size) << at;
            }
        }
    }
}

TEST(StartCodePatcher, ReplacesFourByteStartCodesWithLengths)
{
    const Bytes code{0, 0, 0, 1};
    // Parentheses make this 66051 bytes of 0x65. The length then reads 0, 1, 2, 3, so a wrong byte
    // order would show.
    const Bytes big(0x010203, 0x65);
    // A code directly before another, or at the end after others, gets the length 0. A code with
    // nothing else in the frame stays, and so does a frame that does not begin with a four-byte
    // code.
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
