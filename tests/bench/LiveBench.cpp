// Sixteen live channels, each with its video and its metadata stream.
#include "bench/BareConnection.h"

#include <algorithm>
#include <cstdio>

#include "bench/Audience.h"
#include "bench/SimulatorProcess.h"

namespace bench {
namespace {

constexpr int kChannels = 16;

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

// The two take turns, so that other work on the machine weighs on both alike.
class Rounds {
public:
    Rounds(const std::string& options, int count, std::chrono::seconds time)
    {
        SimulatorProcess simulator("--channels 16 " + options);
        const std::string url = simulator.NextUrl();
        const auto proxy = Connect(url);
        for (int round = 0; round < count; ++round) {
            m_floor.push_back(MeasureFloor(url, 1s, time));
            m_plugin.push_back(Audience({proxy}).Watch(2s, time));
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
    std::printf("live: load average %s\n", LoadAverage().c_str());
    const Rounds paced("--frame-size 20000 --stamp", 3, 5s);  // 4 Mbit/s on each channel
    const auto load = [](const Tally& tally) { return 100 * tally.cpuSeconds / tally.seconds; };
    const auto delay = [](const Tally& tally) { return Percentile(tally.delays, 0.99); };
    ReportAtMost(paced.Measure("live, paced: frames lost", "", &Tally::lostFrames, 1), 0);
    ReportRatio(paced.Measure("live, paced: CPU", "%", load), Bound::AtMost, 1.15);
    ReportExcess(paced.Measure("live, paced: delay, 99th percentile", "ms", delay), 0.5);
    ReportAtMost(paced.Measure("live, paced: memory growth", "MB/s", &Tally::memoryGrowth), 0.01);

    const Rounds unpaced("--frame-size 65536 --unpaced", 3, 2s);
    const auto rate = [](const Tally& tally) { return tally.megabytes / tally.seconds; };
    ReportAtMost(unpaced.Measure("live, unpaced: frames lost", "", &Tally::lostFrames, 1), 0);
    ReportRatio(unpaced.Measure("live, unpaced: throughput", "MB/s", rate), Bound::AtLeast, 0.6);
    std::printf("live: load average %s\n", LoadAverage().c_str());
}

}  // namespace bench
