#pragma once

#include <string_view>

#include "streaming/PacketReader.h"

namespace tarsk {

// Tells the log what one channel of an export has had to leave out: a line for each stretch, up to a limit, and a sum.
// Damage most likely lies in the recording itself, where a second try would meet it again, so the export goes on.
class DamageLog {
public:
    // The stream may begin with a reply header of up to `headerSize` bytes.
    explicit DamageLog(uint8_t channel, size_t headerSize = 0) noexcept : m_channel(channel), m_headerSize(headerSize)
    {
    }

    void OnDrop(const FrameHeader& header, const PacketDrop& drop);
    void OnSkipped(size_t bytes);
    void OnFrameWritten(bool isKeyFrame, DATE time) noexcept;
    void OnEnd() const noexcept;

    // Whether pictures have failed their checksums and no others have come to make a group of.
    bool HasLostAllVideo() const noexcept { return m_hasDamagedVideo && !m_hasKeyFrame; }

private:
    // Whether it was worth a line.
    bool Report(std::string_view reason);

    uint8_t m_channel;
    size_t m_headerSize;
    std::optional<DATE> m_lastFrameTime;
    std::string_view m_lastReason;  // since that frame
    size_t m_losses = 0;
    size_t m_lines = 0;
    bool m_hasDamagedVideo = false;
    bool m_hasKeyFrame = false;
};

}  // namespace tarsk
