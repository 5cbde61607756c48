#pragma once

#include <atomic>
#include <vector>

#include "export/CArchiveFiles.h"
#include "export/ExportStream.h"

namespace tarsk {

// What the copier tells the worker whose data thread runs it.
struct _IiStreamCopierEvents {
    virtual void OnCopyProgress(uint32_t percent) = 0;
    virtual void OnCopyFailed() = 0;
};

// The data thread's: writes the packets of the streams to the tracks of the files. The control thread lends it, and
// the files, to that thread, and reads what it has found once the thread has stopped reading.
class CStreamCopier {
public:
    struct Window {
        Instant start;
        Instant end;
    };

    CStreamCopier(CArchiveFiles& files, const IiProxyData& device, const std::atomic<bool>& isEnding,
                  _IiStreamCopierEvents& events) noexcept
        : m_files(files), m_device(device), m_isEnding(isEnding), m_events(events)
    {
    }

    // Reads what has come on the stream's connection, once a wait has found it readable. The window is the
    // recording's as it stands: the client may move it while the recording runs.
    void Retrieve(ExportStream& stream, Window window);

    // Writes the packets that are already in the stream's buffer.
    void ReadPackets(ExportStream& stream, Window window);

    // A failed write spoils the files also when a cancel came first, so it is noted apart from the outcome.
    void Spoil() noexcept { m_areFilesSound = false; }

    bool AreFilesSound() const noexcept { return m_areFilesSound; }

private:
    bool TakeLiveReplyHeader(ExportStream& stream);
    void HandleVideo(ExportStream& stream, const Packet& packet);
    void HandleGap(ExportStream& stream, const Packet& packet);
    void EndChannel(ExportStream& stream);
    void UpdateRecordingProgress(ExportStream& stream, Instant time);

    CArchiveFiles& m_files;
    const IiProxyData& m_device;
    const std::atomic<bool>& m_isEnding;
    _IiStreamCopierEvents& m_events;

    Window m_window;
    std::vector<uint8_t> m_correctionBuffer;
    bool m_areFilesSound = true;
};

}  // namespace tarsk
