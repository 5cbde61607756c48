// Sets up and closes the host's media files.
#include "export/CArchiveFiles.h"

#include <algorithm>

#include "foundation/WideText.h"
#include "foundation/com/Automation.h"
#include "foundation/domain/Channels.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

constexpr long kDefaultTimeout = -2;

com::Bstr FileNameOf(const ArchiveSettings& settings)
{
    return settings.fileName ? com::Bstr(*settings.fileName) : com::Bstr();
}

}  // namespace

bool CArchiveFiles::Open(const ArchiveSettings& settings)
{
    m_file = WideToUtf8(settings.fileName.value_or(L""));
    HRESULT result = com::Guard([&] { m_writer = CreateHostObject<ILmraMediaFileWriter>(CLSID_LmraMediaFileWriter); });
    if (FAILED(result))
        return Failed("CreateInstance", result);
    result = m_writer->Initialize(FileNameOf(settings).Get(), settings.maxFileSize, kDefaultTimeout, VARIANT_TRUE);
    if (FAILED(result))
        return Failed("Initialize", result);

    // Until here, files of this name are an earlier export's.
    m_ownsFiles = true;
    result = com::Guard([&] { CreateTracks(settings.trackMask); });
    if (FAILED(result))
        return Failed("AddTrackToFile", result);
    result = m_writer->StartRecording();
    if (FAILED(result))
        return Failed("StartRecording", result);
    return true;
}

// The host's writer names no file in its errors.
bool CArchiveFiles::Failed(const char* step, HRESULT result) const
{
    LOG_ERROR("ILmraMediaFileWriterPtr/%s failed: HRESULT 0x%08lX, file \"%s\".", step, result, m_file.c_str());
    return false;
}

void CArchiveFiles::CreateTracks(uint32_t trackMask)
{
    for (uint8_t channel = 0; channel < kMaxChannels; ++channel) {
        if (HasBit(trackMask, channel) && channel < m_device->GetChannelCount())
            m_tracks.try_emplace(channel, channel, m_writer, m_device, m_file).first->second.CreateTrack();
    }
}

CRecordingStream* CArchiveFiles::Track(uint8_t channel)
{
    const auto entry = m_tracks.find(channel);
    return entry == m_tracks.end() ? nullptr : &entry->second;
}

ArchiveWriterStatusEnum CArchiveFiles::Close(ArchiveWriterStatusEnum outcome, bool areSound,
                                             const ArchiveSettings& settings)
{
    const bool isClosed = CloseFiles(outcome == awsCompleted);
    if (!(isClosed && areSound) && outcome != awsConnectionLost)
        outcome = awsFailure;

    const bool hasFailed = outcome != awsCompleted && outcome != awsCancelled;
    if (m_ownsFiles && hasFailed)
        LOG_WARNING("Delete file set.");
    if (m_ownsFiles && (hasFailed || !m_holdsPicture)) {
        if (const HRESULT result = com::Guard([&] { DeleteFileset(settings); }); FAILED(result))
            LOG_ERROR("The files of \"%s\" are not deleted: HRESULT 0x%08lX.", m_file.c_str(), result);
    }
    return outcome;
}

bool CArchiveFiles::CloseFiles(bool withOpenGroups)
{
    const bool isFlushed = !withOpenGroups || SUCCEEDED(com::Guard([this] {
        for (auto& [channel, track] : m_tracks)
            track.FlushAll();
    }));
    m_holdsPicture = std::ranges::any_of(m_tracks, [](const auto& entry) { return entry.second.HasWritten(); });
    m_tracks.clear();

    const auto writer = std::exchange(m_writer, nullptr);
    if (const HRESULT result = writer ? writer->StopRecording() : S_OK; FAILED(result))
        return Failed("StopRecording", result);
    return isFlushed;
}

void CArchiveFiles::DeleteFileset(const ArchiveSettings& settings)
{
    const auto lister = CreateHostObject<IMediaFileSetLister>(CLSID_MediaFileSetLister);
    TARSK_CHECK(lister->put_Filename(FileNameOf(settings).Get()));
    com::SafeArray files;
    TARSK_CHECK(lister->GetFiles(files.Put()));

    for (const BSTR file : files.Elements<BSTR>()) {
        if (!DeleteFileW(com::View(file).data())) {
            const DWORD error = GetLastError();
            LOG_ERROR("DeleteFile failed due to error: %lu, file \"%s\".", error, WideToUtf8(com::View(file)).c_str());
        }
    }
}

}  // namespace tarsk
