#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

namespace tarsk {

// The progress through a reply, which lists one channel after the other.
class ChannelProgress {
public:
    // `fullPercent` is reached with the last channel of the mask.
    ChannelProgress(uint32_t channelMask, double fullPercent) noexcept
        : m_step(fullPercent / std::max(std::popcount(channelMask), 1))
    {
    }

    // Whether a block of this channel is the first after those of another.
    bool IsNew(std::optional<int32_t> channel) const noexcept { return channel && channel != m_channel; }

    // Counts the channel if it is new, and says whether it was.
    bool Enter(std::optional<int32_t> channel) noexcept
    {
        if (!IsNew(channel))
            return false;
        m_channel = channel;
        ++m_seen;
        return true;
    }

    std::optional<int32_t> Channel() const noexcept { return m_channel; }

    // Beyond `fullPercent` when a recorder lists more channels than it was asked for.
    long Percent() const noexcept { return static_cast<long>(m_step * m_seen); }

private:
    double m_step;
    std::optional<int32_t> m_channel;
    uint32_t m_seen = 0;
};

}  // namespace tarsk
