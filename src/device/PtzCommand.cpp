#include "device/PtzCommand.h"

#include <algorithm>

#include "foundation/Text.h"

namespace tarsk {
namespace {

// The recorder thinks of a joystick with positions from 1 to 15, which rests between these two.
constexpr int32_t kLowRest = 7;
constexpr int32_t kHighRest = 8;

constexpr int32_t kAbsolutePanStep = 1000;
constexpr int32_t kAbsoluteTiltStep = 625;
constexpr double kNormalizedStep = 12.5;

// `deflection` is positive towards the high positions: right, and down. The two scales round differently.
int32_t Speed(int32_t deflection, PtzScale scale, int32_t absoluteStep)
{
    const int32_t rest = deflection > 0 ? kLowRest : kHighRest;
    const int32_t position = scale == PtzScale::Absolute ? rest + deflection / absoluteStep
                                                         : static_cast<int32_t>(rest + deflection / kNormalizedStep);
    return std::max(std::abs(position - rest), 1);
}

}  // namespace

PtzCommand MovePanTilt(int32_t pan, int32_t tilt, PtzScale scale) noexcept
{
    const int32_t panSpeed = Speed(pan, scale, kAbsolutePanStep);
    const int32_t tiltSpeed = Speed(-tilt, scale, kAbsoluteTiltStep);
    if (pan == 0)
        return {tilt > 0 ? "Up" : "Down", 0, tiltSpeed};
    if (tilt == 0)
        return {pan > 0 ? "Right" : "Left", 0, panSpeed};
    if (pan > 0)
        return {tilt > 0 ? "RightUp" : "RightDown", tiltSpeed, panSpeed};
    return {tilt > 0 ? "LeftUp" : "LeftDown", tiltSpeed, panSpeed};
}

std::string PtzPath(PtzAction action, uint32_t channel, const PtzCommand& command)
{
    return Format("cgi-bin/ptz.cgi?action=%s&channel=%u&code=%s&arg1=%d&arg2=%d&arg3=0",
                  action == PtzAction::Start ? "start" : "stop", channel, std::string(command.code).c_str(),
                  command.arg1, command.arg2);
}

}  // namespace tarsk
