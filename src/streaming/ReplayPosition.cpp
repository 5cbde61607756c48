#include "streaming/ReplayPosition.h"

#include <limits>
#include <utility>

namespace tarsk {

void ReplayPosition::ShowStill(DATE time, bool isBackward) noexcept
{
    m_still = Still{time, isBackward};
}

bool ReplayPosition::AddVideo(DATE time, bool isKeyFrame) noexcept
{
    if (m_hasShownStill || !m_video.Add(time))
        return false;
    if (isKeyFrame)
        m_resumeTime = time;
    m_hasShownStill = m_still && (m_still->isBackward ? time <= m_still->time : time >= m_still->time);
    return true;
}

void ReplayPosition::Resume(DATE from, bool isBackward) noexcept
{
    m_video.Resume(from, isBackward);
    m_audio.Resume(from, isBackward);
}

void ReplayPosition::GoOn(bool isBackward) noexcept
{
    constexpr DATE kEver = std::numeric_limits<DATE>::infinity();
    Resume(isBackward ? kEver : -kEver, isBackward);
    m_still.reset();
    m_hasShownStill = false;
}

bool ReplayPosition::AddGap(const ReplayGap& gap) noexcept
{
    return !m_hasShownStill && (std::exchange(m_lastGap, gap) != gap || !m_video.repeats);
}

bool ReplayPosition::Medium::Add(DATE time) noexcept
{
    if (repeats && time >= repeats->first && time <= repeats->second)
        return false;
    repeats.reset();
    last = time;
    return true;
}

// Playing backward, what has been read lies above the last time.
void ReplayPosition::Medium::Resume(DATE from, bool isBackward) noexcept
{
    if (last)
        repeats = isBackward ? std::pair(*last, from) : std::pair(from, *last);
}

}  // namespace tarsk
