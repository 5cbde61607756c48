// The recordings, as replay, the searches and the file manager see them.
#pragma once

#include "recorder/Request.h"
#include "recorder/Settings.h"

#include <functional>

namespace sim {

struct Span {
    Time start;
    Time end;

    bool Overlaps(const Recording& file) const { return file.start < end && file.end > start; }
};

// A time that the request gives in the recorder's zone.
std::optional<Time> TimeParameter(const Request& request, const std::string& name, const Settings& settings);

// The files of a channel that overlap the window, in the order of their starts.
std::vector<const Recording*> FilesIn(const Settings& settings, int64_t channel, Span window);

// The stretches of a channel without a gap, in order.
std::vector<Span> RecordedSpans(const Settings& settings, int channel);

// Cuts the channel's files at the window's bounds and edits the pieces inside. An edit that gives false erases one.
void EditFiles(std::vector<Recording>& files, int64_t channel, Span window,
               const std::function<bool(Recording&)>& edit);

}  // namespace sim
