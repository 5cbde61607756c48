#pragma once

#include <atomic>
#include <vector>

#include "export/CStreamCopier.h"
#include "export/CStreamOpener.h"
#include "export/ExportStream.h"
#include "export/IiCArchiveWriter.h"
#include "foundation/domain/Channels.h"
#include "transport/IiCommand.h"

namespace tarsk {

// The control thread runs the operation from its set-up to its last event. A recording has two more: the command
// thread opens the channels' streams one by one, while the data thread reads and writes those that are open. Each
// thread's work is a type that owns its state: the control thread's files, the command thread's CStreamOpener and the
// data thread's CStreamCopier. The worker keeps what they share: the status, the outcome and the streams on their way.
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
    void OnCopyFailed() override { End(awsFailure); }

    bool Begin(Status status, Operation operation);
    void End(Status outcome) noexcept;
    void FailOnException(const std::function<void()>& step) noexcept;
    std::optional<Status> WaitForOutcome(std::chrono::milliseconds timeout);
    void SetStatus(Status status);

    // The control thread.
    void Estimate(const ArchiveSettings& settings);
    void CompleteSizeEstimationSearch(Status outcome, bool wasRefused);
    void Record(const ArchiveSettings& settings);
    void StartStreamThreads(const ArchiveSettings& settings, CStreamCopier& copier);

    // The command thread.
    void ExecuteCommands(CStreamOpener& opener, const ArchiveSettings& settings);
    void HandOver(ExportStream stream);

    // The data thread, which has the copier while m_isReading.
    void DataThread(CStreamCopier& copier, std::chrono::milliseconds maxSilence);
    void ReadStreams(CStreamCopier& copier, std::chrono::milliseconds maxSilence);
    bool TakeOpenedStreams(CStreamCopier& copier, std::vector<ExportStream>& streams);
    CStreamCopier::Window TakeWindow() const;

    const std::shared_ptr<IiProxyData> m_device;
    const std::shared_ptr<IiConnector> m_connector;
    const ComPtr<IiMediaDatabase> m_mediaDatabase;

    // The last in the order of locks; no listener, host object or request is called under it.
    CCriticalSection m_lock;
    CCondition m_changed;
    ArchiveSettings m_settings;
    Status m_status = awsInitialized;
    std::optional<Status> m_outcome;            // the mailbox: the first reason to end, which nothing replaces
    std::vector<ExportStream> m_openedStreams;  // on their way to the data thread
    bool m_isOpening = true;
    bool m_isReading = false;

    // What the data-size search has reported.
    std::atomic<uint64_t> m_kilobytes = 0;
    std::atomic<uint32_t> m_estimationPercent = 0;

    // Set with the outcome.
    std::atomic<bool> m_isEnding = false;
    CEvent m_abort{ResetMode::Manual};

    CEvent m_dataEvent{ResetMode::Manual};  // there is news for the data thread
};

}  // namespace tarsk
