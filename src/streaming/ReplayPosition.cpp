#include "streaming/ReplayPosition.h"

namespace tarsk {

bool ReplayPosition::AddVideo(DATE time, bool isKeyFrame) noexcept
{
    const bool isNew = m_video.Add(time);
    if (isNew && isKeyFrame)
        m_resumeTime = time;
    return isNew;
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
