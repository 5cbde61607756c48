#include <gtest/gtest.h>

#include <random>

#include "transport/ReceiveBuffer.h"

namespace tarsk {
namespace {

TEST(ReceiveBuffer, KeepsUnconsumedBytesInOrderAndStopsGrowing)
{
    std::mt19937 random(1);
    ReceiveBuffer buffer;
    std::string expected;
    for (int round = 0; round < 300; ++round) {
        const std::span<uint8_t> room = buffer.MakeRoom();
        ASSERT_FALSE(room.empty());
        ASSERT_LE(room.size(), 1024U * 1024);

        const size_t count = round % 3 == 0 ? room.size() : random() % room.size();
        std::fill_n(room.begin(), count, round);
        expected.append(count, static_cast<char>(round));
        buffer.Commit(count);
        ASSERT_TRUE(buffer.Text() == expected) << round;

        const size_t kept = round % 7 == 0 ? 0 : std::min<size_t>(expected.size(), random() % 200'000);
        buffer.Consume(expected.size() - kept);
        expected.erase(0, expected.size() - kept);
    }
}

// A live reader that falls behind for a moment makes its buffer large. Once it keeps up again the buffer gives that
// room back, with the bytes it holds, while one that falls behind now and then keeps its room instead of growing it
// anew.
TEST(ReceiveBuffer, GivesBackRoomOnlyAfterLongHoldingLittle)
{
    ReceiveBuffer buffer;
    std::string expected;
    uint8_t next = 0;
    // Reads up to `count` bytes, consumes all but `kept` of them, and gives the room that the read had.
    const auto read = [&](size_t count, size_t kept) {
        const std::span<uint8_t> room = buffer.MakeRoom();
        count = std::min(count, room.size());
        std::fill_n(room.begin(), count, ++next);
        expected.append(count, static_cast<char>(next));
        buffer.Commit(count);
        EXPECT_TRUE(buffer.Text() == expected);
        kept = std::min(kept, expected.size());
        buffer.Consume(expected.size() - kept);
        expected.erase(0, expected.size() - kept);
        return room.size();
    };
    constexpr size_t kFrame = 20'000, kTail = 300;
    constexpr size_t kBehind = SIZE_MAX;  // the peer has sent more than there is room for

    size_t largest = 0;
    for (int i = 0; i < 20; ++i)
        largest = std::max(largest, read(kBehind, 0));
    ASSERT_GE(largest, 512U * 1024);

    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(read(kFrame, 0), largest) << round;
        read(kBehind, 0);
    }

    for (int i = 0; i < 2000 && !testing::Test::HasFailure(); ++i)
        read(kFrame, kTail);
    read(kFrame, 0);
    const size_t room = read(kFrame, 0);
    EXPECT_LT(room, 2 * kFrame);
    EXPECT_GT(room, kFrame + kTail);
}

}  // namespace
}  // namespace tarsk
