// Eight recorders with sixteen live channels each. The floor is the plug-in itself, with less to do.
#include "bench/Audience.h"
#include "bench/SimulatorProcess.h"
#include "recorder/Recorder.h"

namespace bench {
namespace {

constexpr int kRecorders = 8;
constexpr int kChannels = 16;
constexpr int kFramesPerSecond = 25;

// 4 Mbit/s on each channel.
class Site {
public:
    Site(int recorders, const std::string& options)
        : m_simulator("--channels 16 --frame-size 20000 --recorders " + std::to_string(recorders) + options)
    {
        while (std::ssize(m_proxies) < recorders)
            m_proxies.push_back(Connect(m_simulator.NextUrl()));
    }

    Tally Watch(std::chrono::seconds time) const { return Audience(m_proxies).Watch(5s, time); }

private:
    SimulatorProcess m_simulator;
    std::vector<ComPtr<IDeviceProxy>> m_proxies;
};

double CpuPerStream(const Tally& tally, int recorders)
{
    return 100 * tally.cpuSeconds / tally.seconds / (recorders * kChannels);
}

void MeasureLoad()
{
    const Tally one = Site(1, "").Watch(20s);
    const Tally all = Site(kRecorders, "").Watch(60s);
    const double due = all.seconds * kFramesPerSecond * kChannels * kRecorders;

    ReportFigure("scale, 128 streams: frames lost", "", all.lostFrames, Bound::AtMost, 0);
    ReportRatio({"scale, 128 streams: frames in a minute", "", all.frames, due}, Bound::AtLeast, 0.999);
    ReportFigure("scale, 128 streams: memory gained", "MB", all.memoryGained, Bound::AtMost, 2);
    ReportRatio({"scale, 128 streams: CPU per stream", "%", CpuPerStream(all, kRecorders), CpuPerStream(one, 1)},
                Bound::AtMost, 1.5);
}

// The last recorder stops inside a frame on every channel, and from then on answers no request.
void MeasureStall()
{
    const Site others(kRecorders - 1, " --stamp");
    const Tally before = others.Watch(10s);

    sim::Recorder stalled({.channels = kChannels, .frameSize = 20000});
    const ComPtr<IDeviceProxy> proxy = Connect(stalled.Url());
    stalled.Inject({.match = "realmonitor", .action = sim::Action::Stall, .after = 30000, .times = sim::kAlways});
    const Audience waiting({proxy});
    if (!stalled.WaitForStrikes(kChannels))
        throw std::runtime_error("The recorder has not stalled.");
    stalled.Inject({.action = sim::Action::Stall, .times = sim::kAlways});
    const Tally during = others.Watch(10s);

    ReportFigure("scale, one stalled: frames lost by the others", "", during.lostFrames, Bound::AtMost, 0);
    ReportExcess({"scale, one stalled: their delay, 99th percentile", "ms", Percentile(during.delays, 0.99),
                  Percentile(before.delays, 0.99)},
                 2);
}

}  // namespace

void Run()
{
    MeasureLoad();
    MeasureStall();
}

}  // namespace bench
