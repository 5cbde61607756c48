/*
 * Checks the direction code and speeds that MovePanTilt makes from pan and tilt, by comparing the
 * request paths of the actual and expected commands.
 */
#include "device/PtzCommand.h"

#include <gtest/gtest.h>

namespace tarsk {
namespace {

TEST(MovePanTilt, GivesTheRecordersDirectionAndSpeeds)
{
    constexpr auto kAbsolute = PtzScale::Absolute, kNormalized = PtzScale::Normalized;
    // In a diagonal the tilt speed stands first: 60, 1 gives 1 for tilt and 4 for pan. The
    // direction decides the rounding: of 60 * 8 / 100 = 4.8, up and left make 5, down and right 4.
    const struct {
        int pan, tilt;
        PtzScale scale;
        PtzCommand expected;
    } cases[] = {
        {8000, 0, kAbsolute, {"Right", 0, 8}},
        {1, 0, kAbsolute, {"Right", 0, 1}},
        {-8000, 0, kAbsolute, {"Left", 0, 8}},
        {0, 8000, kAbsolute, {"Up", 0, 12}},
        {-2999, -1300, kAbsolute, {"LeftDown", 2, 2}},
        {0, 100, kNormalized, {"Up", 0, 8}},
        {0, 60, kNormalized, {"Up", 0, 5}},
        {0, -60, kNormalized, {"Down", 0, 4}},
        {50, -50, kNormalized, {"RightDown", 4, 4}},
        {60, 1, kNormalized, {"RightUp", 1, 4}},
        {-60, 100, kNormalized, {"LeftUp", 8, 5}},
    };
    for (const auto& [pan, tilt, scale, expected] : cases) {
        EXPECT_EQ(PtzPath(PtzAction::Start, 0, MovePanTilt(pan, tilt, scale)), PtzPath(PtzAction::Start, 0, expected))
            << pan << ", " << tilt;
    }
}

}  // namespace
}  // namespace tarsk
