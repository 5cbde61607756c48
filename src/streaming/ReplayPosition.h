#pragma once

#include <optional>

#include "streaming/ReplayGaps.h"

namespace tarsk {

// How far one channel has been read, so that a new connection neither skips nor repeats anything: it plays from the
// last key frame, and what it brings of the stretch already read is passed over.
class ReplayPosition {
public:
    explicit ReplayPosition(DATE start) noexcept : m_resumeTime(start) {}

    DATE ResumeTime() const noexcept { return m_resumeTime; }

    // What follows was asked for from this time, which ResumeTime gave.
    void Resume(DATE from) noexcept { m_video.repeatsFrom = m_audio.repeatsFrom = from; }

    // False for a repetition.
    bool AddVideo(DATE time, bool isKeyFrame) noexcept;
    bool AddAudio(DATE time) noexcept { return m_audio.Add(time); }
    bool AddGap(const ReplayGap& gap) noexcept;

private:
    struct Medium {
        bool Add(DATE time) noexcept;

        std::optional<DATE> last;
        std::optional<DATE> repeatsFrom;  // until the first new packet, for a recorder's clock may jump back later
    };

    DATE m_resumeTime;
    Medium m_video;
    Medium m_audio;
    std::optional<ReplayGap> m_lastGap;
};

}  // namespace tarsk
