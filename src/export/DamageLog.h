#pragma once

#include <string_view>

#include "streaming/PacketReader.h"

namespace tarsk {

// Tells the log what one channel of an export has had to leave out: a line for each stretch, up to a limit, and a sum.
// Damage most likely lies in the recording itself, where a second try would meet it again, so the export goes on.
class DamageLog {
public:
    explicit DamageLog(uint8_t channel) noexcept : m_channel(channel) {}

    void OnDrop(const FrameHeader& header, const PacketDrop& drop);
    void OnSkipped(size_t bytes);
    void OnFrameWritten(DATE time) noexcept;
    void OnFrameBeforeKeyFrame() noexcept { ++m_framesBeforeKeyFrame; }

    // A frame whose checksum does not match is still written: the file is to hold what the recorder holds.
    void OnDamagedFrame(DATE time);

    void OnEnd() const noexcept;

private:
    // Whether it was worth a line.
    bool Report(std::string_view reason);

    uint8_t m_channel;
    std::optional<DATE> m_lastFrameTime;
    std::string_view m_lastReason;  // since that frame
    size_t m_losses = 0;
    size_t m_framesBeforeKeyFrame = 0;
    size_t m_lines = 0;
    bool m_hasDamagedFrame = false;
};

}  // namespace tarsk
