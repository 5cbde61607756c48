#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "client/CommandLine.h"
#include "client/Media.h"
#include "client/Playback.h"
#include "client/Plugin.h"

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
            throw std::runtime_error("The recorder has no track " + std::to_string(track) + ".");
        throw;
    }
}

void Replay(const CommandLine& line)
{
    const long track = line.Number("--track");
    const DATE from = line.Time("--from");
    const long rate = line.Has("--rate") ? line.Number("--rate") : kNormalRate;
    const std::chrono::seconds duration(line.Number("--seconds"));
    const std::filesystem::path path = tarsk::Utf8ToWide(line.Text("--out"));

    const auto proxy = Connect(line.Url());
    const auto stream = ReplayStreamOf(Get(OpenTrack(proxy, track), &IMediaSession::GetVideoStream));
    std::ofstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Could not create the file.");

    size_t frames = 0;
    bool hasEnded = false;
    const auto save = [&] {
        for (const ComPtr<IStreamItem>& item : Pull(*stream).items) {
            WriteAnnexB(file, PayloadOf(*item));
            frames += Get(item, &IStreamItem::get_CodingType) == CODING_H264;
            hasEnded |= EndsRecordings(item, rate);
        }
        return hasEnded || !file;
    };

    StartReplay(*stream);
    Seek(*stream, 1, from, rate);
    PumpUntil([&] { return save() || frames > 0; }, kFirstFrameTimeout);
    if (frames == 0)
        throw std::runtime_error(hasEnded ? "Nothing is recorded there." : "No video arrived.");
    PumpUntil(save, duration);
    com::Check(stream->StopStreaming());

    if (!file.flush())
        throw std::runtime_error("Could not write the file.");
    std::printf("%zu frames\n", frames);
}

const Command kReplay("replay", "URL --track N --from TIME --seconds S [--rate PERCENT] --out FILE", Replay);

}  // namespace
}  // namespace client
