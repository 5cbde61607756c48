#include "bench/Audience.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/Media.h"
#include "foundation/Sync.h"
#include "recorder/Wire.h"

namespace bench {

void Tally::Add(std::string_view bytes)
{
    megabytes += static_cast<double>(bytes.size()) / 1e6;
    if (const auto sent = sim::SentAt(bytes))
        delays.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *sent).count());
}

// Each channel keeps its own tally: its frames come on one reader thread, and the readers of different recorders must
// not queue for the bench's lock.
void Tally::Include(const Tally& other)
{
    megabytes += other.megabytes;
    delays.insert(delays.end(), other.delays.begin(), other.delays.end());
    frames += other.frames;
    lostFrames += other.lostFrames;
}

class Audience::Counter {
public:
    size_t AddChannel(std::string name)
    {
        m_channels.push_back(std::make_unique<Channel>());
        m_channels.back()->name = std::move(name);
        return m_channels.size() - 1;
    }

    void OnFrame(size_t place, IStreamItem& item)
    {
        constexpr double kFramesPerDay = 25 * 86'400;
        DATE time = 0;
        item.get_DeviceTime(&time);
        Channel& channel = *m_channels.at(place);
        tarsk::CScopedLock lock(channel.lock);
        channel.tally.Add(PayloadOf(item));
        ++channel.tally.frames;
        if (const DATE last = std::exchange(channel.lastTime, time); last != 0)
            channel.tally.lostFrames += std::abs(std::round((time - last) * kFramesPerDay) - 1);
    }

    size_t SilentChannels() const
    {
        return static_cast<size_t>(std::ranges::count_if(m_channels, [](const auto& channel) {
            tarsk::CScopedLock lock(channel->lock);
            return channel->lastTime == 0;
        }));
    }

    Tally Take()
    {
        Tally sum;
        size_t silent = 0;
        std::string names;
        for (const auto& channel : m_channels) {
            tarsk::CScopedLock lock(channel->lock);
            if (channel->lastTime == 0) {
                ++silent;
                names += ' ' + channel->name;
            }
            sum.Include(std::exchange(channel->tally, {}));
        }
        if (silent > 0) {
            throw std::runtime_error(std::to_string(silent) + " of " + std::to_string(m_channels.size()) +
                                     " channels have delivered nothing, of recorder and input:" + names);
        }
        return sum;
    }

private:
    struct Channel {
        tarsk::CCriticalSection lock;
        Tally tally;
        DATE lastTime = 0;
        std::string name;
    };

    std::vector<std::unique_ptr<Channel>> m_channels;
};

Audience::Audience(const std::vector<ComPtr<IDeviceProxy>>& proxies, const Choice& isChosen)
    : m_counter(std::make_shared<Counter>())
{
    for (size_t device = 0; device < proxies.size(); ++device) {
        const auto inputs = Items(Get(proxies[device], &IDeviceProxy::get_VideoInputs));
        for (size_t place = 0; place < inputs.size(); ++place) {
            if (isChosen && !isChosen(device, place))
                continue;
            const auto& input = inputs[place];
            const auto source = SourceOf(Get(input, &IVideoInput::get_Stream));
            const auto count = [counter = m_counter,
                                channel = m_counter->AddChannel(std::to_string(device) + '.' + std::to_string(place))](
                                   IUnknown&, IStreamItem& item) { counter->OnFrame(channel, item); };
            m_connections.push_back(ListenToItems(m_streams.emplace_back(LiveStreamOf(source)), count));
            m_connections.push_back(ListenToItems(m_streams.emplace_back(LiveStreamOf(source, kLiveMetadata)),
                                                  [](IUnknown&, IStreamItem&) {}));
        }
    }
    for (const auto& stream : m_streams)
        com::Check(stream->StartStreaming());
}

Audience::~Audience()
{
    for (const auto& stream : m_streams)
        stream->StopStreaming();
}

Tally Audience::Take()
{
    return m_counter->Take();
}

Tally Audience::Watch(std::chrono::seconds warmUp, std::chrono::seconds time)
{
    // As a host's thread does: a message that the plug-in has posted holds its object, perhaps a released proxy.
    PumpFor(warmUp);
    // A plug-in that is slow to open its channels still gets its figures, and a line that says how slow it was.
    constexpr auto kPatience = 60s;
    if (const size_t silentAfterWarmUp = m_counter->SilentChannels(); silentAfterWarmUp > 0) {
        size_t silent = silentAfterWarmUp;
        auto waited = 0s;
        for (; waited < kPatience && silent > 0; ++waited) {
            PumpFor(1s);
            silent = m_counter->SilentChannels();
        }
        std::fprintf(stderr, "%zu channels delivered nothing in the warm-up of %llds; %s %llds more\n",
                     silentAfterWarmUp, static_cast<long long>(warmUp.count()),
                     silent > 0 ? "some not even in" : "the last within", static_cast<long long>(waited.count()));
    }
    const double lostEarly = m_counter->Take().lostFrames;

    const double start = WallSeconds(), cpu = CpuSeconds();
    const double memory = MemoryMegabytes();
    std::vector<double> growth;
    for (auto waited = 0s; waited < time; ++waited) {
        const double before = MemoryMegabytes();
        PumpFor(1s);
        growth.push_back(MemoryMegabytes() - before);
    }
    Tally tally = m_counter->Take();
    tally.seconds = WallSeconds() - start;
    tally.cpuSeconds = CpuSeconds() - cpu;
    tally.memoryGrowth = Percentile(growth, 0.5);  // a leak is steady; a receive buffer grows once
    tally.memoryGained = MemoryMegabytes() - memory;
    tally.lostFrames += lostEarly;
    return tally;
}

}  // namespace bench
