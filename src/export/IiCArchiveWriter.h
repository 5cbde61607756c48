#pragma once

#include <optional>
#include <string>

#include "export/IiArchiveWriter.h"

namespace tarsk {

// What the client has set, unchecked.
struct ArchiveSettings {
    ArchiveWriterModeEnum mode = awmLive;
    DATE start = -36522.0;  // 1800-01-01
    DATE end = 73051.0;     // 2100-01-01
    uint32_t trackMask = 0;
    std::optional<std::wstring> fileName;
    long maxFileSize = 0;
};

// Called on the worker's threads. Every operation that was started ends with one progress of 100; by then its status
// is final, and its files are closed or deleted.
struct _IiCArchiveWriterEvents {
    virtual void OnRecordingProgress(uint32_t percent) = 0;
    virtual void OnEstimationProgress(uint32_t percent) = 0;
    virtual void OnSizeEstimation(uint64_t bytes) = 0;
};

// The worker of one export. No member waits for its threads. Letting go of it cancels the operation.
class IiCArchiveWriter : public CRefCounted, public CListenerList<_IiCArchiveWriterEvents> {
public:
    // An operation keeps the settings with which it began, except that a recording follows a change of the window.
    virtual ArchiveSettings GetSettings() const = 0;
    virtual void SetSettings(ArchiveSettings settings) = 0;

    // E_FAIL unless the status is awsInitialized.
    virtual HRESULT StartSizeEstimation() = 0;
    virtual HRESULT StartRecording() = 0;

    virtual void Cancel() noexcept = 0;
    virtual ArchiveWriterStatusEnum GetStatus() const noexcept = 0;
};

std::shared_ptr<IiCArchiveWriter> CreateArchiveWorker(const ArchiveWriterInit& init);

}  // namespace tarsk
