// The container of an export. A unit is a video frame or a block of audio behind a header. A group is a header, a key
// frame's unit, and all units of the channel up to the next key frame; the host stores it as one opaque sample.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "export/G711.h"
#include "foundation/time/Time90k.h"

namespace tarsk {

inline constexpr size_t kMaxGroupSize = size_t{64} * 1024 * 1024;

// Builds one group after another in the same buffer. Units go only into an open group; one that would take it beyond
// kMaxGroupSize throws std::length_error.
class ExportGroup {
public:
    // The names are UTF-16, and are cut to their fields.
    void Begin(uint8_t channel, std::wstring_view channelName, std::wstring_view recorderName);
    bool IsOpen() const noexcept { return !m_bytes.empty(); }

    // `frame` has NAL unit lengths in place of start codes.
    void AppendVideo(Time90k time, uint32_t frameFlags, std::span<const uint8_t> frame);
    void AppendAudio(Time90k time, uint32_t sampleRate, G711Law law, std::span<const uint8_t> codes);

    // The whole group, header included.
    std::span<const uint8_t> Bytes() const noexcept { return m_bytes; }

    // Of the first unit.
    Time90k StartTime() const noexcept { return m_startTime; }

    void Clear() noexcept;

private:
    enum class UnitType : uint8_t { Video = 8, Audio = 12 };

    void AppendUnitHeader(UnitType type, uint8_t frameType, Time90k time, size_t dataSize);

    std::vector<uint8_t> m_bytes;
    Time90k m_startTime;
};

}  // namespace tarsk
