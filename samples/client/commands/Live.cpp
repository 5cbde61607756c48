#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "client/CommandLine.h"
#include "client/Media.h"
#include "client/Plugin.h"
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
    const long place = line.Number("--input");
    const std::chrono::seconds duration(line.Number("--seconds"));
    const std::filesystem::path path = tarsk::Utf8ToWide(line.Text("--out"));

    const auto proxy = Connect(line.Url());
    const auto stream = VideoOf(proxy, place);
    std::ofstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Could not create the file.");

    const auto inbox = std::make_shared<Inbox>();
    size_t frames = 0;
    const auto save = [&] {
        for (const ComPtr<IStreamItem>& item : inbox->Take()) {
            WriteAnnexB(file, PayloadOf(*item));
            ++frames;
        }
        return frames > 0;
    };

    const Connection connection = ListenToItems(stream, [inbox](IUnknown&, IStreamItem& item) { inbox->Add(item); });
    com::Check(stream->StartStreaming());
    if (!PumpUntil(save, kFirstFrameTimeout))
        throw std::runtime_error("No video arrived.");
    PumpUntil([&] { return save() && !file; }, duration);
    com::Check(stream->StopStreaming());

    save();
    if (!file.flush())
        throw std::runtime_error("Could not write the file.");
    std::printf("%zu frames\n", frames);
}

const Command kLive("live", "URL --input N --seconds S --out FILE", Live);

}  // namespace
}  // namespace client
