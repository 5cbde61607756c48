#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "client/CommandLine.h"
#include "client/Media.h"
#include "client/Playback.h"
#include "client/Plugin.h"
#include "client/SavedVideo.h"

namespace client {
namespace {

constexpr std::chrono::seconds kFirstFrameTimeout{15};

// Whether the item is the far end of a gap that nothing follows.
bool EndsRecordings(const ComPtr<IStreamItem>& item, long rate)
{
    const DATE time = Get(item, &IStreamItem::get_DeviceTime);
    return std::isinf(time) && (time < 0) == (rate < 0);
}

// Track ids count from 0, and a recorder has one for each of its channels.
ComPtr<IMediaSession> OpenTrack(const ComPtr<IDeviceProxy>& proxy, long track)
{
    try {
        return OpenSession(proxy, track);
    } catch (const com::Error& error) {
        if (error.Result() == E_INVALIDARG)
            throw NoSuchTrack(track);
        throw;
    }
}

void Replay(const CommandLine& line)
{
    const long track = line.Number("--track");
    const DATE from = line.Time("--from");
    const long rate = line.Has("--rate") ? line.Number("--rate") : kNormalRate;
    if (rate == 0)
        throw std::invalid_argument("--rate takes a percentage other than 0.");
    const std::chrono::seconds duration(line.Number("--seconds", 1));

    const auto proxy = Connect(line.Url());
    const auto stream = ReplayStreamOf(Get(OpenTrack(proxy, track), &IMediaSession::GetVideoStream));
    SavedVideo video(proxy, line.Text("--out"));

    bool hasEnded = false;
    bool isWritten = true;
    const auto save = [&] {
        for (const ComPtr<IStreamItem>& item : Pull(*stream).items) {
            isWritten &= video.Save(*item);
            hasEnded |= EndsRecordings(item, rate);
        }
        return hasEnded || !isWritten;
    };

    StartReplay(*stream);
    Seek(*stream, 1, from, rate);
    PumpUntil([&] { return save() || video.Frames() > 0; }, kFirstFrameTimeout);
    if (video.Frames() == 0)
        throw std::runtime_error(hasEnded ? "Nothing is recorded there." : "No video arrived.");
    PumpUntil(save, duration);
    com::Check(stream->StopStreaming());
    video.Finish();
}

const Command kReplay("replay",
                      "Saves the recorded video of a track from that time on as Annex-B H.264, as live does.\n"
                      "The rate is in percent, 100 by default; a negative one plays backward.",
                      {kUrl,
                       {.name = "--track", .value = "N"},
                       {.name = "--from", .value = "TIME"},
                       {.name = "--seconds", .value = "S"},
                       {.name = "--rate", .value = "PERCENT", .isOptional = true},
                       {.name = "--out", .value = "FILE"}},
                      Replay);

}  // namespace
}  // namespace client
