// Every command to the recorder carries a device transaction id, which the recorder repeats in front of the packets
// that follow from it. The host has ids of its own, which it gives with MoveTo and gets back with the items.
#pragma once

#include <deque>

#include "streaming/ReplayRequests.h"

namespace tarsk {

struct TransactionRecord {
    bool IsFast() const noexcept { return rate <= -kFastRate || rate >= kFastRate; }
    bool IsPause() const noexcept { return rate == 1 || rate == -1; }

    static constexpr int32_t kFastRate = 400;

    uint64_t hostTransactionId = 0;
    uint32_t deviceTransactionId = 0;
    int32_t rate = 0;
    DATE time = 0;  // where playing begins, in UTC
};

// The device transaction ids of one streamer.
class TransactionIds {
public:
    // 1, 2, 3 and so on, for all streamers of the process together.
    uint32_t Draw();

    bool IsRecent(uint64_t id) const noexcept;

private:
    std::deque<uint32_t> m_recent;
};

// A turn is a change of speed that reverses the direction, and so leaves what has been read behind.
enum class ReplayChange { None, Seek, Speed, Turn };

// A seek carries the rate too.
ReplayChange ChangeBetween(const ReplayRequestSnapshot& last, const ReplayRequestSnapshot& next) noexcept;

}  // namespace tarsk
