#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/domain/Models.h"
#include "foundation/time/DstRule.h"

namespace tarsk {

inline constexpr uint32_t kMaxRelays = 32;
inline constexpr uint32_t kMaxAudioInputs = 32;

struct UserRights {
    uint32_t liveChannelMask = 0;
    uint32_t replayChannelMask = 0;
    bool canSearch = false;
    bool canExport = false;
    bool canAcknowledgeAlarms = false;
    bool canSwitchRelays = false;
    bool canProtect = false;
    bool canUnprotect = false;
    bool canRestrict = false;
    bool canUnrestrict = false;
    bool canErase = false;
};

// What a login has learnt about the recorder and the user.
struct LoginData {
    uint32_t dvrModel = 7;
    std::string model;
    DeviceSeries deviceType = DeviceSeries::Unknown;
    std::string dvrName;
    std::string macAddress;
    std::string ipAddress;
    std::string firmware;

    uint32_t channels = 0;     // at most kMaxChannels
    uint32_t relays = 0;       // at most kMaxRelays
    uint32_t audioInputs = 0;  // at most kMaxAudioInputs
    uint32_t audioSampleRate = 0;

    int32_t timeOffset = 0;  // seconds east of UTC
    DstRule dstRule;

    uint32_t sessionId = 0;
    std::string loginId;
    std::string base64UserName;
    std::string base64Password;
    uint32_t userLevel = 0;
    uint32_t userIndex = 0;
    std::vector<std::string> userNames;
    UserRights rights;
};

}  // namespace tarsk
