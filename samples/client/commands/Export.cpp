#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "client/CommandLine.h"
#include "client/EventSink.h"
#include "client/Plugin.h"
#include "client/Progress.h"
#include "foundation/Handle.h"
#include "foundation/WideText.h"
#include "foundation/domain/EventIds.h"

namespace client {
namespace {

constexpr int kDone = 100;

void Record(const ComPtr<IArchiveWriter>& writer)
{
    // Each channel reports for itself, so the progress shown is that of the one that is furthest.
    Progress progress;
    const Connection connection = Listen<_IArchiveWriterEvents>(writer, [&](const Event& event) {
        if (event.id == tarsk::ArchiveWriterEvents::RecordingProgress)
            progress.Show(static_cast<int>(event.Integer(1)));
    });

    const HRESULT started = writer->StartRecording();
    if (started == E_ACCESSDENIED)
        throw std::runtime_error("This user may not export.");
    if (started == E_INVALIDARG)
        throw std::runtime_error("The time given with --to must come after that given with --from.");
    com::Check(started);
    PumpUntil([&] { return progress.Percent() == kDone; }, std::chrono::milliseconds::max());
}

// The host's writer keeps its reasons to itself, so a failed export tries the place of its file once more.
bool CanCreate(const std::filesystem::path& file)
{
    const tarsk::UniqueKernelHandle probe(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return probe || GetLastError() == ERROR_FILE_EXISTS;
}

void Export(const CommandLine& line)
{
    const std::vector<long> tracks = line.Numbers("--track");
    const DATE from = line.Time("--from");
    const DATE to = line.Time("--to");
    const com::Bstr file = ToBstr(line.Text("--out"));

    const ComPtr<IDeviceProxy> proxy = Connect(line.Url());
    const ComPtr<IArchiveWriter> writer = Get(proxy, &IVelmoraControl::GetArchiveWriter);
    com::Check(writer->put_Mode(awmPlayback));
    com::Check(writer->put_StartTime(from));
    com::Check(writer->put_EndTime(to));
    com::Check(writer->put_Filename(file.Get()));
    for (const long track : tracks) {
        if (FAILED(writer->AddTrack(track)))
            throw NoSuchTrack(track);
    }
    Record(writer);

    const ArchiveWriterStatusEnum status = Get(writer, &IArchiveWriter::get_Status);
    if (status == awsFailure) {
        const std::filesystem::path path = absolute(std::filesystem::path(file.View()));
        if (!CanCreate(path))
            throw std::runtime_error("The file could not be written at " + tarsk::WideToUtf8(path.native()) + '.');
    }
    if (status != awsCompleted)
        throw std::runtime_error(status == awsConnectionLost ? "The connection to the recorder was lost."
                                                             : "The export is incomplete; the plug-in's log says why.");
    if (!std::filesystem::exists(file.View()))
        std::fprintf(stderr, "Nothing was recorded in that time, so there is no file.\n");
}

const Command kExport("export", "Writes the video and sound of the tracks in that window to an archive file.",
                      {kUrl,
                       {.name = "--track", .value = "N", .count = Option::kMany},
                       {.name = "--from", .value = "TIME"},
                       {.name = "--to", .value = "TIME"},
                       {.name = "--out", .value = "FILE"}},
                      Export);

}  // namespace
}  // namespace client
