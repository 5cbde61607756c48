// Thirty-two recorders with sixteen live channels each. The floor is the plug-in itself, with less to do.
//
//     scripts/run scale_bench [load] [stall]
#include "bench/Audience.h"

#include <cstdio>
#include <list>

#include "bench/SimulatorProcess.h"

namespace bench {
namespace {

constexpr int kRecorders = 32;
constexpr int kChannels = 16;
constexpr int kFramesPerSecond = 25;
constexpr int kLoadRuns = 5;

// Beside the stalled recorder, as many others as a site of eight has.
constexpr int kOthers = 7;
constexpr int kStallRounds = 5;
constexpr std::chrono::seconds kStallWindow{6};
// Setting the stalled recorder up and letting it go are work of the host's thread, not the stall: each window begins
// this long after either has returned.
constexpr std::chrono::seconds kStallSettling{1};

// 4 Mbit/s on each channel. Each recorder runs in a process and under a Wine server of its own, as it has a machine of
// its own: under Wine a process fetches the descriptor of an accepted socket from its server for every send, one
// thread at a time, and every send and wait is a request to that server, so that hundreds of streams in one process, or
// in one server's, would queue for that rather than for the plug-in.
class Site {
public:
    Site(int recorders, const std::string& options)
    {
        for (int recorder = 0; recorder < recorders; ++recorder)
            m_simulators.emplace_back("--channels 16 --frame-size 20000" + options);
        for (auto& simulator : m_simulators)
            m_proxies.push_back(Connect(simulator.NextUrl()));
    }

    const std::vector<ComPtr<IDeviceProxy>>& Proxies() const { return m_proxies; }
    // The warm-up gives every channel time to open, and the recorders time to settle into their pace.
    Tally Watch(std::chrono::seconds time) const { return Audience(m_proxies).Watch(10s, time); }

private:
    std::list<SimulatorProcess> m_simulators;
    std::vector<ComPtr<IDeviceProxy>> m_proxies;
};

// Of a core, for a stream that delivers all its frames: a plug-in that falls behind must not look cheaper for it.
double CpuPerStream(const Tally& tally)
{
    return 100 * tally.cpuSeconds / tally.frames * kFramesPerSecond;
}

// Each of the runs in a row has to meet every target.
void MeasureLoad(int run)
{
    const std::string loadBefore = LoadAverage();
    const Tally one = Site(1, "").Watch(20s);
    const Tally all = Site(kRecorders, "").Watch(60s);
    const double due = all.seconds * kFramesPerSecond * kChannels * kRecorders;

    std::printf("scale, 512 streams: run %d of %d, load average %s before, %s after\n", run, kLoadRuns,
                loadBefore.c_str(), LoadAverage().c_str());
    ReportFigure("scale, 512 streams: frames lost", "", all.lostFrames, Bound::AtMost, 0);
    ReportRatio({"scale, 512 streams: frames in a minute", "", all.frames, due}, Bound::AtLeast, 0.999);
    ReportFigure("scale, 512 streams: memory gained", "MB", all.memoryGained, Bound::AtMost, 2);
    ReportRatio({"scale, 512 streams: CPU per stream", "%", CpuPerStream(all), CpuPerStream(one)}, Bound::AtMost, 1.2);
}

// A recorder that stops inside a frame on every channel, and from then on answers no request, while the plug-in
// streams from it. Both end with this object. It runs beside the others, in a process of its own, so that what it
// does while it stalls counts as the plug-in's no more than theirs does.
class StalledRecorder {
public:
    StalledRecorder() : m_proxy(Connect(m_recorder.NextUrl()))
    {
        m_recorder.Stall(0, kChannels);
        m_audience.emplace(std::vector{m_proxy});
        m_recorder.WaitUntilStalled();
    }

private:
    SimulatorProcess m_recorder{"--channels 16 --frame-size 20000"};
    ComPtr<IDeviceProxy> m_proxy;
    std::optional<Audience> m_audience;
};

// Windows with and without a stalled recorder take turns, so that other work on the machine weighs on both alike.
// Each stalled recorder is new, and its window begins a while after it has stalled; the next floor's begins a while
// after it has been let go.
void MeasureStall()
{
    const Site others(kOthers, " --stamp");
    Audience audience(others.Proxies());
    audience.Watch(5s, 1s);

    Tally floor, during;
    std::printf("scale, one stalled: %d rounds of %llds beside as long a floor, each from %llds after setting up or "
                "letting go\n",
                kStallRounds, static_cast<long long>(kStallWindow.count()),
                static_cast<long long>(kStallSettling.count()));
    for (int round = 1; round <= kStallRounds; ++round) {
        const Tally before = audience.Watch(kStallSettling, kStallWindow);
        Tally with;
        {
            const StalledRecorder stalled;
            with = audience.Watch(kStallSettling, kStallWindow);
        }
        std::fprintf(stderr,
                     "scale, one stalled, round %d: delay, 99th percentile, %.2f ms, floor %.2f ms; CPU %.2f s, floor "
                     "%.2f s\n",
                     round, Percentile(with.delays, 0.99), Percentile(before.delays, 0.99), with.cpuSeconds,
                     before.cpuSeconds);
        floor.Include(before);
        during.Include(with);
    }

    ReportFigure("scale, one stalled: frames lost by the others", "", during.lostFrames + floor.lostFrames,
                 Bound::AtMost, 0);
    ReportExcess({"scale, one stalled: their delay, 99th percentile", "ms", Percentile(during.delays, 0.99),
                  Percentile(floor.delays, 0.99)},
                 2);
}

}  // namespace

void Run()
{
    if (IsChosen("load")) {
        for (int run = 1; run <= kLoadRuns; ++run)
            MeasureLoad(run);
    }
    if (IsChosen("stall"))
        MeasureStall();
}

}  // namespace bench
