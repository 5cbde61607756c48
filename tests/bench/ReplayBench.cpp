// One channel of replay, with its video and its metadata stream.
#include "bench/BareConnection.h"

#include <thread>

#include "bench/Bench.h"
#include "bench/SimulatorProcess.h"
#include "client/Media.h"
#include "client/Playback.h"
#include "foundation/Sync.h"
#include "recorder/Settings.h"
#include "recorder/Wire.h"

namespace bench {
namespace {

constexpr int kRounds = 5;
// The seeks go a minute apart, so the last lands 99 minutes, or 5,940 seconds, after the start,
// well inside the 80,000 seconds of the recording.
constexpr int kSeeks = 100;
constexpr auto kRoundTime = 1500ms;
constexpr auto kPatience = 30s;

// One recording, too long for any round to reach its end.
const std::string kRecordings = "--channels 1 --files 1 --file-seconds 80000 --frame-size 65536";
constexpr sim::Time kStart = sim::kRecordingsStart;

// The same exchanges as the plug-in's, on bare sockets.
class BareReplay {
public:
    explicit BareReplay(const std::string& url) : m_url(url)
    {
        // ReadBare takes a list, so the one connection sits in a list. This request is transaction
        // 0 and Seek counts up from 1, so the two cannot be confused.
        m_stream.emplace_back(url, "cgi-bin/playBack.cgi?action=getStream&channel=0&transactionId=0");
        std::string reply;
        // A receive may return any part of the reply, so the pieces are joined until the closing
        // line is there. Nothing may follow that line before the first seek, or the test would
        // miss it.
        while (!reply.ends_with("transactionId=0\r\n"))
            reply += Receive(m_stream.front());
        m_streamId = std::to_string(std::stoi(reply.substr(reply.find(kIdKey) + kIdKey.size())));
    }

    // Returns with the whole first key frame.
    void Seek(sim::Time time)
    {
        std::string seekTime = sim::FormatTime(time);
        // A bare space would end the target in the HTTP request line, so "2024-03-01 10:00:00" has
        // to go out as "2024-03-01%2010:00:00".
        seekTime.replace(seekTime.find(' '), 1, "%20");
        const BareConnection control(m_url, "cgi-bin/playBack.cgi?action=control&streamId=" + m_streamId +
                                                "&cmd=play&speed=1&seekTime=" + seekTime +
                                                "&transactionId=" + std::to_string(++m_transactionId));
        const std::string line = sim::ReplayLine(m_streamId, m_transactionId);
        std::string bytes;
        // Video from before the seek may still arrive, so the count begins at the line with the
        // new transaction number. All the bytes are searched each time, as that line may be split
        // between two receives. The first test keeps npos out of the subtraction.
        while (bytes.find(line) == std::string::npos || bytes.size() - bytes.find(line) < kFrameSize)
            bytes += Receive(m_stream.front());
    }

    double MegabytesPerSecond()
    {
        double bytes = 0;
        const double start = WallSeconds();
        ReadBare(m_stream, kRoundTime, [&](std::string_view more) { bytes += static_cast<double>(more.size()); });
        return bytes / 1e6 / (WallSeconds() - start);
    }

private:
    static constexpr std::string_view kIdKey = "streamId=";
    static constexpr size_t kFrameSize = 65536;

    // The view points into m_buffer and holds only until the next call, so callers append it at
    // once. A closed connection throws, as an error does.
    std::string_view Receive(const BareConnection& connection)
    {
        const int count = recv(connection.Handle(), m_buffer.data(), static_cast<int>(m_buffer.size()), 0);
        sim::Require(count > 0, "recv");
        return {m_buffer.data(), static_cast<size_t>(count)};
    }

    const std::string m_url;
    std::list<BareConnection> m_stream;
    std::string m_streamId;
    int m_transactionId = 0;
    std::vector<char> m_buffer = std::vector<char>(2 * kFrameSize);
};

// A host that asks again as soon as it has nothing.
class PluginReplay {
public:
    explicit PluginReplay(const ComPtr<IDeviceProxy>& proxy)
    {
        const auto source = Get(OpenSession(proxy, 0), &IMediaSession::GetVideoStream);
        StartReplay(*(m_video = ReplayStreamOf(source)));
        StartReplay(*(m_metadata = ReplayStreamOf(source, kReplayMetadata)));
    }

    void Seek(sim::Time time)
    {
        ++m_transactionId;
        for (const auto& stream : {m_video, m_metadata})
            client::Seek(*stream, m_transactionId, sim::OleDate(time));
        // Batches from before the seek bear an older number and are dropped. The first with the
        // new number ends the wait and is dropped too, so MegabytesPerSecond does not count it.
        for (const tarsk::Deadline deadline(kPatience); Take().transactionId != m_transactionId;) {
            if (deadline.HasPassed())
                throw std::runtime_error("No video arrived.");
        }
    }

    double MegabytesPerSecond()
    {
        double bytes = 0;
        const double start = WallSeconds();
        for (const tarsk::Deadline deadline(kRoundTime); !deadline.HasPassed();) {
            // The loop's reference to items keeps the whole temporary batch alive until the loop
            // ends. Only video payload counts, as Take drops the metadata.
            for (const ComPtr<IStreamItem>& item : Take().items)
                bytes += static_cast<double>(PayloadOf(*item).size());
        }
        return bytes / 1e6 / (WallSeconds() - start);
    }

    // Leaves the queues and the connection full.
    void Pause()
    {
        std::this_thread::sleep_for(1s);
        for (const auto& stream : {m_video, m_metadata})
            com::Check(stream->put_PlaybackRate(1));
        Pull(*m_video, 0);
        std::this_thread::sleep_for(1s);
    }

private:
    Batch Take()
    {
        Pull(*m_metadata);
        Batch batch = Pull(*m_video);
        // The callers ask again at once, so an empty batch first gives other threads a chance to
        // run.
        if (batch.items.empty())
            std::this_thread::yield();
        return batch;
    }

    ComPtr<IOpenReplayStream> m_video;
    ComPtr<IOpenReplayStream> m_metadata;
    ULONGLONG m_transactionId = 0;
};

// Takes the replay by value, so that it is gone before the other side's turn. Opening and seeking
// come before the clock starts.
template <class Replay>
double Throughput(Replay replay)
{
    replay.Seek(kStart);
    return replay.MegabytesPerSecond();
}

template <class Replay>
double SeekMilliseconds(Replay& replay, sim::Time time)
{
    const double start = WallSeconds();
    replay.Seek(time);
    return (WallSeconds() - start) * 1000;
}

// In percent of one core: 0.1 seconds of CPU time in 10 seconds of waiting gives 1.
double IdleLoad()
{
    const double start = WallSeconds(), cpu = CpuSeconds();
    std::this_thread::sleep_for(10s);
    return 100 * (CpuSeconds() - cpu) / (WallSeconds() - start);
}

// Here and below the two take turns, so that other work on the machine weighs on both alike.
void MeasureUnpaced()
{
    SimulatorProcess simulator(kRecordings + " --unpaced");
    const std::string url = simulator.NextUrl();
    const auto proxy = Connect(url);

    std::vector<double> floors, figures;
    for (int round = 0; round < kRounds; ++round) {
        floors.push_back(Throughput(BareReplay(url)));
        figures.push_back(Throughput(PluginReplay(proxy)));
    }
    ReportRatio({"replay, unpaced: throughput", "MB/s", Percentile(figures, 0.5), Percentile(floors, 0.5)},
                Bound::AtLeast, 0.6);

    // The session's keep-alives count too, so the first line shows how much of the figure is theirs.
    const double sessionLoad = IdleLoad();
    // Opened only after sessionLoad was taken, with the proxy connected throughout, so what the
    // second load adds comes from the paused replay.
    PluginReplay replay(proxy);
    replay.Seek(kStart);
    replay.Pause();
    const double load = IdleLoad();
    ReportExcess({"replay, paused: CPU above an idle session's", "%", load, sessionLoad}, 1);
    ReportFigure("replay, paused: CPU", "%", load, Bound::AtMost, 1);
}

void MeasureSeeks()
{
    SimulatorProcess simulator(kRecordings);
    const std::string url = simulator.NextUrl();
    const auto proxy = Connect(url);
    PluginReplay plugin(proxy);
    BareReplay bare(url);

    std::vector<double> floors, figures;
    for (int seek = 0; seek < kSeeks; ++seek) {
        floors.push_back(SeekMilliseconds(bare, kStart + seek * 1min));
        figures.push_back(SeekMilliseconds(plugin, kStart + seek * 1min));
    }
    // The limit is a difference, not a ratio: with a bare median of 3 ms, the plug-in's may be up
    // to 8 ms.
    ReportExcess({"replay: seek to first key frame, median", "ms", Percentile(figures, 0.5), Percentile(floors, 0.5)},
                 5);
}

}  // namespace

void Run()
{
    MeasureUnpaced();
    MeasureSeeks();
}

}  // namespace bench
