#pragma once

#include <optional>
#include <utility>

#include "streaming/ReplayGaps.h"

namespace tarsk {

// How far one channel has been read, so that a new connection neither skips nor repeats anything: it plays from the
// last key frame, and what it brings of the stretch already read is passed over.
class ReplayPosition {
public:
    explicit ReplayPosition(DATE start) noexcept : m_resumeTime(start) {}

    DATE ResumeTime() const noexcept { return m_resumeTime; }

    // What follows was asked for from this time, which ResumeTime gave, in the direction of playing.
    void Resume(DATE from, bool isBackward = false) noexcept;

    // What follows was asked for from some time within what has been read, in the same direction: all of that
    // stretch is passed over, so that playing goes on where reading stopped.
    void GoOn(bool isBackward) noexcept;

    // While paused, a seek shows the frame at its position: the first at `time` or beyond it in the direction of
    // playing, and what leads up to it. All that follows is passed over, until playing goes on.
    void ShowStill(DATE time, bool isBackward) noexcept;

    bool HasShownStill() const noexcept { return m_hasShownStill; }

    // False for a repetition, or for what follows a still.
    bool AddVideo(DATE time, bool isKeyFrame) noexcept;
    bool AddAudio(DATE time) noexcept { return !m_hasShownStill && m_audio.Add(time); }
    bool AddGap(const ReplayGap& gap) noexcept;

private:
    struct Medium {
        bool Add(DATE time) noexcept;
        void Resume(DATE from, bool isBackward) noexcept;

        std::optional<DATE> last;
        // Times between these two are repeats until the first new packet, for a recorder's clock may jump back later.
        std::optional<std::pair<DATE, DATE>> repeats;
    };

    struct Still {
        DATE time = 0;
        bool isBackward = false;
    };

    DATE m_resumeTime;
    std::optional<Still> m_still;
    bool m_hasShownStill = false;
    Medium m_video;
    Medium m_audio;
    std::optional<ReplayGap> m_lastGap;
};

}  // namespace tarsk
