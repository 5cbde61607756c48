// What the streams of one playback controller ask for, merged into one position and one rate.
// A rate is in percent of normal speed, and negative for backward. A goto time of 0 stands for none.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "foundation/time/Time.h"

namespace tarsk {

using ReplayStreamHandle = uintptr_t;

struct ReplayStreamRequest {
    uint32_t channel = 0;
    bool isAudio = false;
    DATE gotoTime = 0;
    uint64_t hostTransactionId = 0;
    int32_t rate = 0;
};

struct ReplayRequestSnapshot {
    DATE gotoTime = 0;
    uint64_t hostTransactionId = 0;
    int32_t rate = 0;
    uint32_t videoChannels = 0;  // those that need a connection; audio alone opens none
    DATE lastDeliveredTime = 0;  // how far the host has come since it moved
};

class ReplayRequests {
public:
    void Add(ReplayStreamHandle handle, uint32_t channel, bool isAudio);

    // The stream's request, for a change that the next Merge takes up. Throws for an unknown handle.
    ReplayStreamRequest& Change(ReplayStreamHandle handle);

    // Gives the channel that the stream was on.
    std::optional<uint32_t> Remove(ReplayStreamHandle handle) noexcept;
    size_t CountOn(uint32_t channel) const noexcept;

    // The first stream that has a goto time decides the transaction and the direction; the position is the first of
    // all goto times in that direction. False when nothing has changed.
    bool Merge() noexcept;

    ReplayRequestSnapshot Snapshot() const noexcept;
    bool IsBackward() const noexcept { return m_isBackward; }

    // Where a channel begins that joins the others.
    DATE GotoTimeOf(uint32_t channel) const noexcept;

    // Both pass over a time of another than the merged transaction.
    void SetRequestTime(uint64_t hostTransactionId, DATE time) noexcept;
    void SetLastDeliveredTime(uint64_t hostTransactionId, DATE time) noexcept;

    DATE RequestTime() const noexcept { return m_requestTime; }

private:
    std::optional<DATE> FirstGotoTime(uint32_t channels) const noexcept;

    std::map<ReplayStreamHandle, ReplayStreamRequest> m_requests;
    bool m_hasChanged = false;

    DATE m_gotoTime = 0;
    uint64_t m_hostTransactionId = 0;
    bool m_isBackward = false;
    DATE m_requestTime = 0;
    DATE m_lastDeliveredTime = 0;
};

}  // namespace tarsk
