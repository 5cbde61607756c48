/*
 * Builds the default rights, recordings and log that User and Settings take as initial values,
 * converts framings to and from their names, and reads the recorder's clock. The list builders
 * depend on their arguments and constants alone and return a new vector on each call, so a caller
 * may change its copy freely.
 */
#include "recorder/Settings.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

using namespace std::chrono_literals;

constexpr int kMaxChannels = 16;

std::vector<int> AllRightsBut(const std::vector<int>& withheld)
{
    std::vector rights{kExportRight,   kRelayRight,      kProtectRight, kUnprotectRight,
                       kRestrictRight, kUnrestrictRight, kEraseRight};
    // Covers all 16 channels, however many the settings name. Live codes run from 4 to 19 and
    // replay codes from 21 to 36, so they meet neither each other nor kExportRight at 37.
    for (int channel = 0; channel < kMaxChannels; ++channel)
        rights.insert(rights.end(), {kLiveRight + channel, kReplayRight + channel});
    std::erase_if(rights, [&](int right) { return std::ranges::count(withheld, right) > 0; });
    return rights;
}

std::vector<Recording> DefaultRecordings(Time start)
{
    std::vector<Recording> files;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        files.push_back({channel, start, start + 10s});
        files.push_back({channel, start + 10s, start + 20s, "VideoMotion"});
        files.push_back({channel, start + 30s, start + 40s, "AlarmLocal"});
        files.push_back({.channel = channel, .start = start + 60s, .end = start + 120s, .kilobytes = 600});
    }
    return files;
}

std::vector<Recording> ManyRecordings(int files, int channels, std::chrono::seconds length)
{
    std::vector<Recording> recordings;
    for (int file = 0; file < files; ++file) {
        // The integer division comes first and gives the round of dealing. With 2 channels and 10
        // s, file 3 is in round 1, so it starts 20 s after kRecordingsStart, on channel 1.
        // `channels` must not be zero.
        const Time start = kRecordingsStart + file / channels * 2 * length;
        recordings.push_back({file % channels, start, start + length, "VideoMotion"});
    }
    return recordings;
}

std::vector<LogEntry> DefaultLog(Time start)
{
    return {{start, 0, "Power on"}, {start + 10s, 773, "Motion"}, {start + 30s, 768, "Alarm"}};
}

constexpr std::pair<std::string_view, Framing> kFramingNames[] = {
    {"close", Framing::Close}, {"length", Framing::Length}, {"chunked", Framing::Chunked}};

Framing FramingNamed(std::string_view name)
{
    const auto named = std::ranges::find(kFramingNames, name, &std::pair<std::string_view, Framing>::first);
    if (named == std::end(kFramingNames))
        throw std::invalid_argument("no such framing");
    return named->second;
}

std::string_view NameOf(Framing framing)
{
    // Dereferenced without a check because the table has a row for every Framing; a new enumerator
    // needs one too.
    return std::ranges::find(kFramingNames, framing, &std::pair<std::string_view, Framing>::second)->first;
}

Time Settings::Now() const
{
    // The system clock may tick finer than Time's milliseconds, and such a value would not convert
    // without the floor.
    return std::chrono::floor<Time::duration>(std::chrono::system_clock::now()) + clockError;
}

}  // namespace sim
