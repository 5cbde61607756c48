#include "streaming/ReplayPosition.h"

#include <utility>

namespace tarsk {

bool ReplayPosition::AddVideo(DATE time, bool isKeyFrame) noexcept
{
    const bool isNew = m_video.Add(time);
    if (isNew && isKeyFrame)
        m_resumeTime = time;
    return isNew;
}

bool ReplayPosition::AddGap(const ReplayGap& gap) noexcept
{
    return std::exchange(m_lastGap, gap) != gap || !m_video.repeatsFrom;
}

bool ReplayPosition::Medium::Add(DATE time) noexcept
{
    if (repeatsFrom && last && time >= *repeatsFrom && time <= *last)
        return false;
    repeatsFrom.reset();
    last = time;
    return true;
}

}  // namespace tarsk
