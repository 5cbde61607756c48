// Sixteen live channels, each with its video and its metadata stream.
#include "bench/BareConnection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <thread>

#include "bench/Bench.h"
#include "bench/SimulatorProcess.h"
#include "client/Media.h"
#include "foundation/Sync.h"
#include "recorder/Wire.h"

namespace bench {
namespace {

constexpr int kChannels = 16;
constexpr double kFramesPerDay = 25 * 86'400;

// What arrived in one stretch of time.
struct Tally {
    void Add(std::string_view bytes)
    {
        megabytes += static_cast<double>(bytes.size()) / 1e6;
        if (const auto sent = sim::SentAt(bytes))
            delays.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *sent).count());
    }

    double megabytes = 0;
    std::vector<double> delays;
    double seconds = 0;
    double cpuSeconds = 0;
    double lostFrames = 0;
    double memoryGrowth = 0;
};

// Unlike the process's time, this leaves out the plug-in's idle session.
double ThreadCpuSeconds()
{
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    return static_cast<double>(std::bit_cast<uint64_t>(kernel) + std::bit_cast<uint64_t>(user)) * 1e-7;
}

Tally MeasureFloor(const std::string& url, std::chrono::milliseconds warmUp, std::chrono::milliseconds time)
{
    std::list<BareConnection> connections;
    for (int channel = 0; channel < kChannels; ++channel)
        connections.emplace_back(url, "cgi-bin/realmonitor.cgi?action=getStream&channel=" + std::to_string(channel));
    ReadBare(connections, warmUp, [](std::string_view) {});

    Tally tally{.seconds = -WallSeconds(), .cpuSeconds = -ThreadCpuSeconds()};
    ReadBare(connections, time, [&](std::string_view bytes) { tally.Add(bytes); });
    tally.seconds += WallSeconds();
    tally.cpuSeconds += ThreadCpuSeconds();
    return tally;
}

class Audience {
public:
    void OnFrame(size_t channel, IStreamItem& item)
    {
        DATE time = 0;
        item.get_DeviceTime(&time);
        tarsk::CScopedLock lock(m_lock);
        m_tally.Add(PayloadOf(item));
        if (const DATE last = std::exchange(m_lastTimes.at(channel), time); last != 0)
            m_tally.lostFrames += std::abs(std::round((time - last) * kFramesPerDay) - 1);
    }

    Tally Take()
    {
        tarsk::CScopedLock lock(m_lock);
        if (std::ranges::count(m_lastTimes, 0) > 0)
            throw std::runtime_error("A channel has delivered nothing.");
        return std::exchange(m_tally, {});
    }

private:
    tarsk::CCriticalSection m_lock;
    Tally m_tally;
    std::array<DATE, kChannels> m_lastTimes{};
};

Tally MeasurePlugin(const ComPtr<IDeviceProxy>& proxy, std::chrono::milliseconds warmUp, std::chrono::milliseconds time)
{
    const auto audience = std::make_shared<Audience>();
    std::vector<ComPtr<IOpenLiveStream2>> streams;
    std::vector<Connection> connections;
    for (size_t channel = 0; const auto& input : Items(Get(proxy, &IDeviceProxy::get_VideoInputs))) {
        const auto source = SourceOf(Get(input, &IVideoInput::get_Stream));
        connections.push_back(ListenToItems(
            streams.emplace_back(LiveStreamOf(source)),
            [audience, place = channel++](IUnknown&, IStreamItem& item) { audience->OnFrame(place, item); }));
        connections.push_back(
            ListenToItems(streams.emplace_back(LiveStreamOf(source, kLiveMetadata)), [](IUnknown&, IStreamItem&) {}));
    }
    for (const auto& stream : streams)
        com::Check(stream->StartStreaming());
    std::this_thread::sleep_for(warmUp);

    const double lostEarly = audience->Take().lostFrames;
    const double start = WallSeconds(), cpu = CpuSeconds();
    std::vector<double> growth;
    for (auto waited = 0s; waited < time; ++waited) {
        const double before = MemoryMegabytes();
        std::this_thread::sleep_for(1s);
        growth.push_back(MemoryMegabytes() - before);
    }
    Tally tally = audience->Take();
    tally.seconds = WallSeconds() - start;
    tally.cpuSeconds = CpuSeconds() - cpu;
    tally.memoryGrowth = Percentile(growth, 0.5);  // a leak is steady; a receive buffer grows once
    tally.lostFrames += lostEarly;

    for (const auto& stream : streams)
        com::Check(stream->StopStreaming());
    return tally;
}

// The two take turns, so that other work on the machine weighs on both alike.
class Rounds {
public:
    Rounds(const std::string& options, int count, std::chrono::milliseconds time)
    {
        SimulatorProcess simulator("--channels 16 " + options);
        const std::string url = simulator.NextUrl();
        const auto proxy = Connect(url);
        for (int round = 0; round < count; ++round) {
            m_floor.push_back(MeasureFloor(url, 1s, time));
            m_plugin.push_back(MeasurePlugin(proxy, 2s, time));
        }
    }

    // The median of the rounds, or another percentile.
    Measurement Measure(std::string_view name, std::string_view unit, const std::function<double(const Tally&)>& figure,
                        double fraction = 0.5) const
    {
        const auto over = [&](const std::vector<Tally>& tallies) {
            std::vector<double> figures;
            std::ranges::transform(tallies, std::back_inserter(figures), figure);
            return Percentile(figures, fraction);
        };
        return {name, unit, over(m_plugin), over(m_floor)};
    }

private:
    std::vector<Tally> m_floor;
    std::vector<Tally> m_plugin;
};

void ReportAtMost(const Measurement& measurement, double target)
{
    ReportFigure(measurement.name, measurement.unit, measurement.figure, Bound::AtMost, target);
}

}  // namespace

void Run()
{
    const Rounds paced("--frame-size 20000 --stamp", 3, 5s);  // 4 Mbit/s on each channel
    const auto load = [](const Tally& tally) { return 100 * tally.cpuSeconds / tally.seconds; };
    const auto delay = [](const Tally& tally) { return Percentile(tally.delays, 0.99); };
    ReportAtMost(paced.Measure("live, paced: frames lost", "", &Tally::lostFrames, 1), 0);
    ReportRatio(paced.Measure("live, paced: CPU", "%", load), Bound::AtMost, 2);
    ReportExcess(paced.Measure("live, paced: delay, 99th percentile", "ms", delay), 2);
    ReportAtMost(paced.Measure("live, paced: memory growth", "MB/s", &Tally::memoryGrowth), 0.01);

    const Rounds unpaced("--frame-size 65536 --unpaced", 3, 2s);
    const auto rate = [](const Tally& tally) { return tally.megabytes / tally.seconds; };
    ReportAtMost(unpaced.Measure("live, unpaced: frames lost", "", &Tally::lostFrames, 1), 0);
    ReportRatio(unpaced.Measure("live, unpaced: throughput", "MB/s", rate), Bound::AtLeast, 0.25);
}

}  // namespace bench
