#include "search/VcaConfig.h"

#include <gmock/gmock.h>

namespace tarsk {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kGridOffset = 23;

Bytes WithWord(size_t offset, uint16_t word)
{
    Bytes bytes = BuildDefaultVcaConfig();
    bytes[offset] = word >> 8;
    bytes[offset + 1] = word & 0xFF;
    return bytes;
}

std::string RegionsOf(const std::vector<std::string>& rows)
{
    Bytes bytes = BuildDefaultVcaConfig();
    std::fill(bytes.begin() + kGridOffset, bytes.end(), 0);
    for (size_t row = 0; row < rows.size(); ++row) {
        for (size_t column = 0; column < rows[row].size(); ++column) {
            const size_t cell = row * 22 + column;
            bytes[kGridOffset + cell / 8] |= rows[row][column] == '#' ? 0x80 >> cell % 8 : 0;
        }
    }
    return DecodeVcaConfig(bytes).value().regions;
}

TEST(VcaConfig, TheDefaultMarksTheWholeGridAtTheHighestLevel)
{
    Bytes expected = {0xB0, 0xC2, 6, 6, 0, 8, 0, 65, 0, 176, 0, 144, 0, 0, 9, 0, 4, 22, 18, 8, 8, 0, 0};
    expected.insert(expected.end(), 49, 0xFF);
    expected.insert(expected.end(), {0xF0, 0, 0, 0, 0});
    EXPECT_EQ(BuildDefaultVcaConfig(), expected);

    const MotionConditions conditions = DecodeVcaConfig(expected).value();
    EXPECT_EQ(conditions.level, 6u);
    EXPECT_EQ(conditions.regions, "&condition.Region[0]=(0,0,21,17)");
}

TEST(VcaConfig, SensitivityBecomesALevel)
{
    for (const auto& [sensitivity, level] :
         {std::pair{3, 0u}, {4, 6}, {51, 6}, {52, 5}, {925, 4}, {926, 3}, {4296, 1}, {4297, 0}, {65535, 0}})
        EXPECT_EQ(DecodeVcaConfig(WithWord(13, sensitivity)).value().level, level) << sensitivity;
}

TEST(VcaConfig, RectanglesCoverTheMarkedCells)
{
    EXPECT_EQ(RegionsOf({}), "");
    EXPECT_EQ(RegionsOf({"######", "###"}), "&condition.Region[0]=(0,0,5,0)&condition.Region[1]=(0,1,2,1)");
    EXPECT_EQ(RegionsOf({"######", "######", "##########"}),
              "&condition.Region[0]=(0,0,5,2)&condition.Region[1]=(6,2,9,2)");
    EXPECT_EQ(RegionsOf({"#.#..................#", "#"}),
              "&condition.Region[0]=(0,0,0,1)&condition.Region[1]=(2,0,2,0)&condition.Region[2]=(21,0,21,0)");
}

TEST(VcaConfig, OtherBlocksArePassedOverAndAMalformedOneIsRefused)
{
    Bytes bytes = BuildDefaultVcaConfig();
    for (size_t size = 0; size < kGridOffset + 50; ++size)
        EXPECT_FALSE(DecodeVcaConfig(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)))) << size;
    EXPECT_FALSE(DecodeVcaConfig(WithWord(4, 7))) << "another tag";
    EXPECT_FALSE(DecodeVcaConfig(WithWord(6, 64))) << "a block shorter than its grid";
    EXPECT_FALSE(DecodeVcaConfig(WithWord(17, 0x0B09))) << "another grid";

    bytes.insert(bytes.begin() + 4, {0, 3, 0, 2, 0, 8});
    EXPECT_TRUE(DecodeVcaConfig(bytes));
}

}  // namespace
}  // namespace tarsk
