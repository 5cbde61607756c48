/*
 * Counts the pieces left out of one channel's stream and turns them into a limited number of
 * warnings. Drops and skipped bytes both go through Report, which merges repeats of a reason until
 * OnFrameWritten starts a new stretch. OnEnd gives the sums once the channel has ended.
 */
#include "export/DamageLog.h"

#include <utility>

#include "foundation/log/Log.h"
#include "streaming/PacketLog.h"

namespace tarsk {
namespace {

constexpr size_t kMaxLines = 20;

// Room for the stream-id line.
constexpr size_t kMaxBytesBetweenPackets = 64;

std::string_view Describe(DropReason reason, bool isVideo) noexcept
{
    switch (reason) {
    case DropReason::HeaderChecksum: return "a packet with a wrong header checksum";
    case DropReason::PayloadChecksum: return "sound with a wrong checksum";
    case DropReason::Sequence: return "frames that build on a missing one";
    case DropReason::Channel: return "a packet of an unknown channel";
    default: return isVideo ? "a malformed frame" : "malformed sound";
    }
}

}  // namespace

void DamageLog::OnDrop(const FrameHeader& header, const PacketDrop& drop)
{
    const bool isVideo = header.type == FrameStreamType::Video;
    // Report has to come first because it also counts the loss. The checksum details follow only
    // when it wrote a line, so they keep to the same limit.
    if (Report(Describe(drop.reason, isVideo)) && drop.reason == DropReason::PayloadChecksum)
        LogPayloadChecksum(header, drop);
}

void DamageLog::OnSkipped(size_t bytes)
{
    if (bytes > kMaxBytesBetweenPackets)
        Report("bytes that belong to no packet");
}

void DamageLog::OnFrameWritten(DATE time) noexcept
{
    m_lastFrameTime = time;
    m_lastReason = {};
}

void DamageLog::OnDamagedFrame(DATE time)
{
    if (!std::exchange(m_hasDamagedFrame, true))
        LOG_WARNING("The export of channel %d keeps frames whose checksums do not match as they came, the first at %s.",
                    m_channel, FormatDateTime(time, true).c_str());
}

void DamageLog::OnEnd() const noexcept
{
    // These frames are not among m_losses, so the two sums do not overlap.
    if (m_framesBeforeKeyFrame > 0)
        LOG_WARNING("The export of channel %d leaves out the %zu frames that came before its first key frame, for they "
                    "cannot be decoded without it.",
                    m_channel, m_framesBeforeKeyFrame);
    if (m_losses > 0)
        LOG_WARNING("The export of channel %d has left out %zu pieces of its stream in all.", m_channel, m_losses);
}

bool DamageLog::Report(std::string_view reason)
{
    ++m_losses;
    // A written frame empties the last reason, so the same reason then earns a new line. Reasons
    // A, A, B, A with no frame between them give three lines but four losses. Past the limit only
    // the count goes on.
    if (std::exchange(m_lastReason, reason) == reason || m_lines == kMaxLines)
        return false;
    ++m_lines;
    const std::string place = m_lastFrameTime ? "after " + FormatDateTime(*m_lastFrameTime, true) : "at its start";
    LOG_WARNING("The export of channel %d leaves out %s, %s.", m_channel, std::string(reason).c_str(), place.c_str());
    return true;
}

}  // namespace tarsk
