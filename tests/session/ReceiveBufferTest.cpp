#include <gtest/gtest.h>

#include <random>

#include "session/ReceiveBuffer.h"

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

}  // namespace
}  // namespace tarsk
