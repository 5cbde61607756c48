// Sixteen channels with sound, exported as fast as the recorder sends them.
#include "bench/BareConnection.h"

#include <algorithm>
#include <filesystem>

#include "bench/Bench.h"
#include "bench/SimulatorProcess.h"
#include "recorder/Settings.h"

namespace bench {
namespace {

constexpr int kChannels = 16;
constexpr char kRecorderOptions[] = "--channels 16 --audio 16 --frame-size 20000 --files 16 --file-seconds 36000";
constexpr std::chrono::seconds kShortWindow{20};
constexpr std::chrono::seconds kLongWindow = 10 * kShortWindow;

// A name for one measurement; the file goes with it.
struct ScratchFile {
    ~ScratchFile() { DeleteFileW(path.c_str()); }

    const std::filesystem::path path = std::filesystem::temp_directory_path() / "export-bench";
};

// In megabytes a second. The recorder must be fresh, for it numbers its streams from 1.
double MeasureFloor(const std::string& url)
{
    const std::string start = "2024-03-01%2010:00:00";
    std::list<BareConnection> streams, orders;
    for (int channel = 0; channel < kChannels; ++channel) {
        streams.emplace_back(url,
                             "cgi-bin/playBack.cgi?action=getStream&export=true&channel=" + std::to_string(channel));
        orders.emplace_back(url, "cgi-bin/playBack.cgi?action=control&cmd=play&export=true&seekTime=" + start +
                                     "&streamId=" + std::to_string(channel + 1));
    }

    const ScratchFile scratch;
    const tarsk::UniqueKernelHandle file(
        CreateFileW(scratch.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    double megabytes = 0;
    const double began = WallSeconds();
    ReadBare(streams, 1s, [&](std::string_view bytes) {
        DWORD written = 0;
        sim::Require(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr), "write");
        megabytes += written / 1e6;
    });
    return megabytes / (WallSeconds() - began);
}

struct ExportFigures {
    double megabytesPerSecond = 0;
    double secondsUntilAllFlow = 0;
    double peakMegabytes = 0;
};

ExportFigures MeasureExport(const ComPtr<IDeviceProxy>& proxy, std::chrono::seconds window)
{
    const ScratchFile scratch;
    const auto writer = Get(proxy, &IVelmoraControl::GetArchiveWriter);
    com::Check(writer->put_Mode(awmPlayback));
    com::Check(writer->put_StartTime(sim::OleDate(sim::kRecordingsStart)));
    com::Check(writer->put_EndTime(sim::OleDate(sim::kRecordingsStart + window)));
    com::Check(writer->put_Filename(com::Bstr(scratch.path.native()).Get()));
    for (long channel = 0; channel < kChannels; ++channel)
        com::Check(writer->AddTrack(channel));

    // A channel reports 0 with its first frame.
    ExportFigures figures;
    bool isDone = false;
    const double began = WallSeconds();
    const Connection connection = Listen<_IArchiveWriterEvents>(writer, [&](const Event& progress) {
        if (progress.Integer(1) == 0)
            figures.secondsUntilAllFlow = WallSeconds() - began;
        isDone = progress.Integer(1) == 100;
        if (progress.Integer(1) % 10 == 9)
            figures.peakMegabytes = std::max(figures.peakMegabytes, MemoryMegabytes());
    });
    com::Check(writer->StartRecording());
    if (!PumpUntil([&] { return isDone; }, 5min) || Get(writer, &IArchiveWriter::get_Status) != awsCompleted)
        throw std::runtime_error("the export did not complete");

    figures.megabytesPerSecond = static_cast<double>(file_size(scratch.path)) / 1e6 / (WallSeconds() - began);
    return figures;
}

}  // namespace

void Run()
{
    constexpr int kRounds = 3;
    std::vector<double> floors, speeds, openings, shortPeaks, longPeaks;
    for (int round = 0; round < kRounds; ++round) {
        SimulatorProcess simulator(kRecorderOptions);
        const std::string url = simulator.NextUrl();
        const ComPtr<IDeviceProxy> proxy = Connect(url);
        floors.push_back(MeasureFloor(url));
        shortPeaks.push_back(MeasureExport(proxy, kShortWindow).peakMegabytes);

        const ExportFigures figures = MeasureExport(proxy, kLongWindow);
        speeds.push_back(figures.megabytesPerSecond);
        openings.push_back(figures.secondsUntilAllFlow);
        longPeaks.push_back(figures.peakMegabytes);
    }

    const auto median = [](const std::vector<double>& values) { return Percentile(values, 0.5); };
    ReportRatio({"export: 16 channels, unpaced", "MB/s", median(speeds), median(floors)}, Bound::AtLeast, 0.2);
    ReportRatio(
        {"export: peak memory, ten times the length", "MB", std::ranges::max(longPeaks), std::ranges::max(shortPeaks)},
        Bound::AtMost, 1.1);
    ReportFigure("export: until 16 channels flow", "s", median(openings), Bound::AtMost, 1);
}

}  // namespace bench
