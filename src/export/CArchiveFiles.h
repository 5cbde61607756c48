#pragma once

#include <map>

#include "export/IiCArchiveWriter.h"
#include "export/RecordingStream.h"

namespace tarsk {

// The host's media files of one recording: its writer and a track for each channel. The control thread's, and the data
// thread's while it reads.
class CArchiveFiles {
public:
    explicit CArchiveFiles(std::shared_ptr<IiProxyData> device) noexcept : m_device(std::move(device)) {}

    // False, with a line in the log, when the host's writer could not be set up.
    bool Open(const ArchiveSettings& settings);

    // Null for a channel that the recorder does not have, or that was not asked for.
    CRecordingStream* Track(uint8_t channel);

    // Gives the final status. Files are kept only when they are sound, and hold a picture.
    ArchiveWriterStatusEnum Close(ArchiveWriterStatusEnum outcome, bool areSound, const ArchiveSettings& settings);

private:
    // Logs the step, and gives false.
    bool Failed(const char* step, HRESULT result) const;
    void CreateTracks(uint32_t trackMask);
    bool CloseFiles(bool withOpenGroups);
    static void DeleteFileset(const ArchiveSettings& settings);

    const std::shared_ptr<IiProxyData> m_device;
    std::string m_file;  // the name, for the log
    ComPtr<ILmraMediaFileWriter> m_writer;
    std::map<uint8_t, CRecordingStream> m_tracks;
    bool m_ownsFiles = false;     // the host's writer was initialised
    bool m_holdsPicture = false;  // a group was written, as the files were closed
};

}  // namespace tarsk
