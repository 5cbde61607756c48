// Reads an export by offsets alone, with none of the plug-in's code.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "recorder/Time.h"

namespace tarsk::test {

struct ExportedFrame {
    sim::Time time;
    unsigned zoneBits = 0;  // the top nine of the unit time
    unsigned frameType = 0;
    std::string annexB;
};

struct ExportedTrack {
    std::wstring description;  // as the host was given it
    std::wstring channelName;  // as the groups have them
    std::wstring recorderName;
    std::vector<ExportedFrame> frames;
    std::string pcm;
};

// Throws when a size, a time or a channel contradicts another. With `keepsDamage`, a frame whose NAL unit lengths do
// not fit, as the bytes of one that came damaged may not, keeps the rest of its bytes as they lie.
std::map<int, ExportedTrack> Unpack(const std::filesystem::path& name, bool keepsDamage = false);

}  // namespace tarsk::test
