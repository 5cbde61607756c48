#pragma once

#include <atomic>
#include <vector>

#include "export/CArchiveFiles.h"
#include "export/CStreamHandOff.h"
#include "export/ExportStream.h"

namespace tarsk {

// The recording's window as it stands: the client may move it while the recording runs.
struct CopyWindow {
    Instant start;
    Instant end;
};

// What the copier tells the worker whose data thread runs it, and asks of it.
struct _IiStreamCopierEvents {
    virtual void OnCopyProgress(uint32_t percent) = 0;
    virtual void OnCopyCompleted() = 0;
    virtual void OnCopyFailed() = 0;
    virtual CopyWindow GetCopyWindow() const = 0;
};

// The data thread's: writes the packets of the streams to the tracks of the files. The control thread lends it, and
// the files, to that thread, and reads what it has found once the thread has stopped reading.
class CStreamCopier {
public:
    CStreamCopier(CArchiveFiles& files, const IiProxyData& device, const std::atomic<bool>& isEnding,
                  _IiStreamCopierEvents& events) noexcept
        : m_files(files), m_device(device), m_isEnding(isEnding), m_events(events)
    {
    }

    // The data thread's round: reads the streams that the hand-off brings until each has ended, one has failed or the
    // operation ends. Owns the connections, so that no other thread closes one under a read.
    void Copy(CStreamHandOff& handOff, std::chrono::milliseconds maxSilence);

    // A failed write spoils the files also when a cancel came first, so it is noted apart from the outcome.
    void Spoil() noexcept { m_areFilesSound = false; }

    bool AreFilesSound() const noexcept { return m_areFilesSound; }

private:
    // False once no more streams will come.
    bool TakeOpenedStreams(CStreamHandOff& handOff, std::vector<ExportStream>& streams);

    // Reads what has come on the stream's connection, once a wait has found it readable.
    void Retrieve(ExportStream& stream, CopyWindow window);

    // Writes the packets that are already in the stream's buffer.
    void ReadPackets(ExportStream& stream, CopyWindow window);

    bool TakeLiveReplyHeader(ExportStream& stream);
    void HandleVideo(ExportStream& stream, const Packet& packet);
    void HandleGap(ExportStream& stream, const Packet& packet);
    void EndChannel(ExportStream& stream);
    void UpdateRecordingProgress(ExportStream& stream, Instant time);

    CArchiveFiles& m_files;
    const IiProxyData& m_device;
    const std::atomic<bool>& m_isEnding;
    _IiStreamCopierEvents& m_events;

    CopyWindow m_window;
    std::vector<uint8_t> m_correctionBuffer;
    bool m_areFilesSound = true;
};

}  // namespace tarsk
