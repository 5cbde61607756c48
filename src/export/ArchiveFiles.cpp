// Sets up and closes the host's media files.
#include "export/ArchiveFiles.h"

#include "foundation/Channels.h"
#include "foundation/Log.h"
#include "foundation/com/Automation.h"

namespace tarsk {
namespace {

constexpr long kDefaultTimeout = -2;

com::Bstr FileNameOf(const ArchiveSettings& settings)
{
    return settings.fileName ? com::Bstr(*settings.fileName) : com::Bstr();
}

}  // namespace

bool ArchiveFiles::Open(const ArchiveSettings& settings)
{
    m_writer = TryCreateHostObject<ILmraMediaFileWriter>(CLSID_LmraMediaFileWriter);
    if (!m_writer) {
        LOG_ERROR("ILmraMediaFileWriterPtr/CreateInstance failed.");
        return false;
    }
    if (FAILED(m_writer->Initialize(FileNameOf(settings).Get(), settings.maxFileSize, kDefaultTimeout, VARIANT_TRUE))) {
        LOG_ERROR("ILmraMediaFileWriterPtr/Initialize failed.");
        return false;
    }

    // Until here, files of this name are an earlier export's.
    m_ownsFiles = true;
    if (FAILED(com::Guard([&] { CreateTracks(settings.trackMask); }))) {
        LOG_ERROR("ILmraMediaFileWriterPtr/AddTrackToFile failed.");
        return false;
    }
    if (FAILED(m_writer->StartRecording())) {
        LOG_ERROR("ILmraMediaFileWriterPtr/StartRecording failed.");
        return false;
    }
    return true;
}

void ArchiveFiles::CreateTracks(uint32_t trackMask)
{
    for (uint8_t channel = 0; channel < kMaxChannels; ++channel) {
        if (HasBit(trackMask, channel) && channel < m_device->GetChannelCount())
            m_tracks.try_emplace(channel, channel, m_writer, m_device).first->second.CreateTrack();
    }
}

CRecordingStream* ArchiveFiles::Track(uint8_t channel)
{
    const auto entry = m_tracks.find(channel);
    return entry == m_tracks.end() ? nullptr : &entry->second;
}

ArchiveWriterStatusEnum ArchiveFiles::Close(ArchiveWriterStatusEnum outcome, bool areSound, bool hasReceived,
                                            const ArchiveSettings& settings)
{
    const bool isClosed = CloseFiles(outcome == awsCompleted);
    if (!(isClosed && areSound) && outcome != awsConnectionLost)
        outcome = awsFailure;

    const bool hasFailed = outcome != awsCompleted && outcome != awsCancelled;
    if (m_ownsFiles && hasFailed)
        LOG_WARNING("Delete file set.");
    if (m_ownsFiles && (hasFailed || !hasReceived))
        com::Guard([&] { DeleteFileset(settings); });
    return outcome;
}

bool ArchiveFiles::CloseFiles(bool withOpenGroups)
{
    const bool isFlushed = !withOpenGroups || SUCCEEDED(com::Guard([this] {
        for (auto& [channel, track] : m_tracks)
            track.FlushAll();
    }));
    m_tracks.clear();

    const auto writer = std::exchange(m_writer, nullptr);
    if (writer && FAILED(writer->StopRecording())) {
        LOG_ERROR("ILmraMediaFileWriterPtr/StopRecording failed.");
        return false;
    }
    return isFlushed;
}

void ArchiveFiles::DeleteFileset(const ArchiveSettings& settings)
{
    const auto lister = CreateHostObject<IMediaFileSetLister>(CLSID_MediaFileSetLister);
    TARSK_CHECK(lister->put_Filename(FileNameOf(settings).Get()));
    com::SafeArray files;
    TARSK_CHECK(lister->GetFiles(files.Put()));

    for (const BSTR file : files.Elements<BSTR>()) {
        if (!DeleteFileW(com::View(file).data()))
            LOG_ERROR("DeleteFile failed due to error: %lu", GetLastError());
    }
}

}  // namespace tarsk
