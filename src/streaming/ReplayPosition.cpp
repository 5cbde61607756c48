#include "streaming/ReplayPosition.h"

#include <limits>
#include <utility>

namespace tarsk {

bool ReplayPosition::AddVideo(DATE time, bool isKeyFrame) noexcept
{
    const bool isNew = m_video.Add(time);
    if (isNew && isKeyFrame)
        m_resumeTime = time;
    return isNew;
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
}

bool ReplayPosition::AddGap(const ReplayGap& gap) noexcept
{
    return std::exchange(m_lastGap, gap) != gap || !m_video.repeats;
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
