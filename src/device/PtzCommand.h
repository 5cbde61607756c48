// The requests of a recorder's ptz.cgi.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarsk {

enum class PtzAction { Start, Stop };

struct PtzCommand {
    std::string_view code;  // a literal
    int32_t arg1 = 0;
    int32_t arg2 = 0;
};

enum class PtzScale { Absolute, Normalized };

// Speeds lie between the negative and the positive limit of their scale.
inline constexpr int32_t kAbsoluteSpeedLimit = 8000;
inline constexpr int32_t kNormalizedSpeedLimit = 100;

// The movement for two speeds, of which at least one is not 0. Right and up are positive.
PtzCommand MovePanTilt(int32_t pan, int32_t tilt, PtzScale scale) noexcept;

std::string PtzPath(PtzAction action, uint32_t channel, const PtzCommand& command);

}  // namespace tarsk
