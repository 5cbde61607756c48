#include <cstdio>
#include <memory>
#include <stdexcept>

#include "client/CommandLine.h"
#include "client/Media.h"
#include "client/Plugin.h"
#include "client/SavedVideo.h"
#include "foundation/Sync.h"

namespace client {
namespace {

constexpr std::chrono::seconds kFirstFrameTimeout{15};

// Filled by the plug-in's reader thread, emptied by ours, so that a slow disk does not hold up the stream.
class Inbox {
public:
    void Add(IStreamItem& item)
    {
        tarsk::CScopedLock lock(m_lock);
        m_items.emplace_back(&item);
    }

    std::vector<ComPtr<IStreamItem>> Take()
    {
        tarsk::CScopedLock lock(m_lock);
        return std::exchange(m_items, {});
    }

private:
    tarsk::CCriticalSection m_lock;
    std::vector<ComPtr<IStreamItem>> m_items;
};

ComPtr<IOpenLiveStream2> VideoOf(const ComPtr<IDeviceProxy>& proxy, long place)
{
    const auto inputs = Items(Get(proxy, &IDeviceProxy::get_VideoInputs));
    if (place < 1 || place > std::ssize(inputs))
        throw std::runtime_error("The recorder has no such video input.");
    return LiveStreamOf(SourceOf(Get(inputs[place - 1], &IVideoInput::get_Stream)));
}

void Live(const CommandLine& line)
{
    const long place = line.Number("--input", 1);
    const std::chrono::seconds duration(line.Number("--seconds", 1));

    const auto proxy = Connect(line.Url());
    const auto stream = VideoOf(proxy, place);
    SavedVideo video(proxy, line.Text("--out"));

    const auto inbox = std::make_shared<Inbox>();
    bool isWritten = true;
    const auto save = [&] {
        for (const ComPtr<IStreamItem>& item : inbox->Take())
            isWritten &= video.Save(*item);
        return video.Frames() > 0;
    };

    const Connection connection = ListenToItems(stream, [inbox](IUnknown&, IStreamItem& item) { inbox->Add(item); });
    com::Check(stream->StartStreaming());
    if (!PumpUntil(save, kFirstFrameTimeout))
        throw std::runtime_error("No video arrived.");
    PumpUntil([&] { return save() && !isWritten; }, duration);
    com::Check(stream->StopStreaming());

    save();
    video.Finish();
}

const Command kLive(
    "live", "Saves the live video of a video input as Annex-B H.264, and prints how many frames came.",
    {kUrl, {.name = "--input", .value = "N"}, {.name = "--seconds", .value = "S"}, {.name = "--out", .value = "FILE"}},
    Live);

}  // namespace
}  // namespace client
