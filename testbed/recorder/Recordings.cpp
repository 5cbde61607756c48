#include "recorder/Recordings.h"

#include "recorder/Wire.h"

#include <algorithm>

namespace sim {
namespace {

Recording Piece(const Recording& file, Time start, Time end)
{
    const auto sizeUpTo = [&](Time time) { return file.kilobytes * (time - file.start) / (file.end - file.start); };
    return {file.channel, start, end, file.event, file.flags, static_cast<uint32_t>(sizeUpTo(end) - sizeUpTo(start))};
}

}  // namespace

std::optional<Time> TimeParameter(const Request& request, const std::string& name, const Settings& settings)
{
    auto time = ParseTime(request.Parameter(name));
    if (time)
        *time -= settings.timeZone;
    return time;
}

std::vector<const Recording*> FilesIn(const Settings& settings, int64_t channel, Span window)
{
    std::vector<const Recording*> files;
    for (const auto& file : settings.recordings)
        if (file.channel == channel && window.Overlaps(file))
            files.push_back(&file);
    std::ranges::stable_sort(files, {}, &Recording::start);
    return files;
}

std::vector<Span> RecordedSpans(const Settings& settings, int channel)
{
    std::vector<Span> spans;
    for (const auto* file : FilesIn(settings, channel, {kSinceEver, kForEver})) {
        if (spans.empty() || spans.back().end < file->start)
            spans.push_back({file->start, file->end});
        spans.back().end = std::max(spans.back().end, file->end);
    }
    return spans;
}

void EditFiles(std::vector<Recording>& files, int64_t channel, Span window, const std::function<bool(Recording&)>& edit)
{
    std::vector<Recording> edited;
    for (const auto& file : files) {
        const Time start = std::max(file.start, window.start), end = std::min(file.end, window.end);
        if (file.channel != channel || start >= end) {
            edited.push_back(file);
            continue;
        }
        if (file.start < start)
            edited.push_back(Piece(file, file.start, start));
        if (auto inside = Piece(file, start, end); edit(inside))
            edited.push_back(inside);
        if (end < file.end)
            edited.push_back(Piece(file, end, file.end));
    }
    files = std::move(edited);
}

}  // namespace sim
