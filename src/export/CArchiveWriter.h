#pragma once

#include <atomic>

#include "export/CStreamCopier.h"
#include "export/CStreamHandOff.h"
#include "export/CStreamOpener.h"
#include "export/ExportStream.h"
#include "export/IiCArchiveWriter.h"
#include "foundation/domain/Channels.h"
#include "transport/IiCommand.h"

namespace tarsk {

// The control thread runs the operation from its set-up to its last event. A recording has two more: the command
// thread's CStreamOpener opens the channels' streams one by one and hands them over, while the data thread's
// CStreamCopier reads and writes those that are open. The control thread owns the files and the copier, and lends
// them to the data thread until the hand-off says that it has stopped reading. The worker keeps the status and the
// outcome.
class CArchiveWriter final : public IiCArchiveWriter,
                             private _IiConnectorEvents,
                             private _IiSearchDataSizeEvents,
                             private _IiStreamCopierEvents {
public:
    explicit CArchiveWriter(const ArchiveWriterInit& init);
    void Start();

    ArchiveSettings GetSettings() const override;
    void SetSettings(ArchiveSettings settings) override;
    HRESULT StartSizeEstimation() override;
    HRESULT StartRecording() override;
    void Cancel() noexcept override { End(awsCancelled); }
    ArchiveWriterStatusEnum GetStatus() const noexcept override;

private:
    using Status = ArchiveWriterStatusEnum;
    using Operation = void (CArchiveWriter::*)(const ArchiveSettings&);

    void FinalRelease() noexcept override;
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;
    void OnDataSize(uint32_t percent, uint64_t kilobytes) override;
    void OnDataSizeComplete(bool hasSucceeded) override;
    void OnCopyProgress(uint32_t percent) override;
    void OnCopyCompleted() override { End(awsCompleted); }
    void OnCopyFailed() override { End(awsFailure); }
    CopyWindow GetCopyWindow() const override;

    bool Begin(Status status, Operation operation);
    void End(Status outcome) noexcept;
    // False when the step threw, which fails the operation.
    bool FailOnException(const std::function<void()>& step) noexcept;
    std::optional<Status> WaitForOutcome(std::chrono::milliseconds timeout);
    void SetStatus(Status status);

    void Estimate(const ArchiveSettings& settings);
    void CompleteSizeEstimationSearch(Status outcome, bool wasRefused);
    void Record(const ArchiveSettings& settings);
    void StartStreamThreads(const ArchiveSettings& settings, CStreamCopier& copier);

    const std::shared_ptr<IiProxyData> m_device;
    const std::shared_ptr<IiConnector> m_connector;
    const ComPtr<IiMediaDatabase> m_mediaDatabase;

    // No listener, host object or request is called under it, and no other lock is taken.
    CCriticalSection m_lock;
    CCondition m_changed;
    ArchiveSettings m_settings;
    Status m_status = awsInitialized;
    std::optional<Status> m_outcome;  // the mailbox: the first reason to end, which nothing replaces

    // What the data-size search has reported.
    std::atomic<uint64_t> m_kilobytes = 0;
    std::atomic<uint32_t> m_estimationPercent = 0;

    // Set with the outcome.
    std::atomic<bool> m_isEnding = false;
    CEvent m_abort{ResetMode::Manual};

    CStreamHandOff m_handOff;
};

}  // namespace tarsk
