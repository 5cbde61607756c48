#include "bench/Audience.h"

#include <algorithm>
#include <cmath>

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

class Audience::Counter {
public:
    size_t AddChannel(std::string name)
    {
        m_names.push_back(std::move(name));
        m_lastTimes.push_back(0);
        return m_lastTimes.size() - 1;
    }

    void OnFrame(size_t channel, IStreamItem& item)
    {
        constexpr double kFramesPerDay = 25 * 86'400;
        DATE time = 0;
        item.get_DeviceTime(&time);
        tarsk::CScopedLock lock(m_lock);
        m_tally.Add(PayloadOf(item));
        ++m_tally.frames;
        if (const DATE last = std::exchange(m_lastTimes.at(channel), time); last != 0)
            m_tally.lostFrames += std::abs(std::round((time - last) * kFramesPerDay) - 1);
    }

    Tally Take()
    {
        tarsk::CScopedLock lock(m_lock);
        if (const auto silent = std::ranges::count(m_lastTimes, 0); silent > 0) {
            std::string names;
            for (size_t channel = 0; channel < m_lastTimes.size(); ++channel)
                names += m_lastTimes[channel] == 0 ? ' ' + m_names[channel] : "";
            throw std::runtime_error(std::to_string(silent) + " of " + std::to_string(m_lastTimes.size()) +
                                     " channels have delivered nothing, of recorder and input:" + names);
        }
        return std::exchange(m_tally, {});
    }

private:
    tarsk::CCriticalSection m_lock;
    Tally m_tally;
    std::vector<DATE> m_lastTimes;
    std::vector<std::string> m_names;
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
