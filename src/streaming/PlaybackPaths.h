// The playBack.cgi requests of a replay and of an export. Their times are the recorder's local standard time.
#pragma once

#include <string>
#include <string_view>

#include "streaming/ReplayTransaction.h"

namespace tarsk {

// The recorder knows the steps 1, 2, 4, 8 and 16, in both directions.
int RateToDvrSpeed(int32_t rate) noexcept;

struct PlaybackOpening {
    uint32_t channel = 0;
    DATE localStart = 0;
    uint32_t deviceTransactionId = 0;
    bool isExport = false;
    int32_t sessionId = 0;
    DATE localEnd = 0;  // 0: a day after the start
};

// Asks for a paused stream. Its times are whole seconds.
std::string GetStreamPath(const PlaybackOpening& opening);

// Starts an export's stream at the start of its window, in whole seconds.
std::string ExportPlayPath(std::string_view streamId, DATE localStart, uint32_t deviceTransactionId);

struct PlaybackControl {
    std::string_view streamId;  // as the recorder gave it
    TransactionRecord transaction;
    DATE localTime = 0;
    bool hasQjFlag = false;
};

std::string SeekPath(const PlaybackControl& control);

// Pauses at the rates 1 and -1.
std::string SpeedPath(const PlaybackControl& control);

}  // namespace tarsk
