#pragma once

#include <atomic>
#include <map>
#include <vector>

#include "export/DamageLog.h"
#include "export/IiCArchiveWriter.h"
#include "export/RecordingStream.h"
#include "foundation/Channels.h"
#include "session/IiCommand.h"
#include "streaming/PacketReader.h"

namespace tarsk {

// The control thread runs the operation from its set-up to its last event. A recording has two more: the command
// thread opens the channels' streams one by one, while the data thread reads and writes those that are open.
class CArchiveWriter final : public IiCArchiveWriter, private _IiConnectorEvents, private _IiSearchDataSizeEvents {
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

    struct StreamSlot {
        uint8_t channel = 0;
        std::unique_ptr<CMySocket> socket;  // null once the channel has ended
        bool isLive = false;
        bool isInsideReply = false;  // more of the reply to the stream request is due
        PacketReader reader{kExportPacketRules};
        DamageLog damage{channel};
        std::optional<uint32_t> percent;  // the last one reported
    };

    void FinalRelease() noexcept override;
    void OnConnectionStateChanged(ConnectorState state, ConnectorResult result) override;
    void OnDataSize(uint32_t percent, uint64_t kilobytes) override;
    void OnDataSizeComplete(bool hasSucceeded) override;

    bool Begin(Status status, Operation operation);
    void End(Status outcome) noexcept;
    void FailOnException(const std::function<void()>& step) noexcept;
    std::optional<Status> WaitForOutcome(std::chrono::milliseconds timeout);
    void SetStatus(Status status);

    // The control thread.
    void Estimate(const ArchiveSettings& settings);
    void CompleteSizeEstimationSearch(Status outcome, bool wasRefused);
    void Record(const ArchiveSettings& settings);
    void StartStreamThreads(const ArchiveSettings& settings);

    // CArchiveWriterFiles.cpp: the control thread.
    bool StartArchiveWrite(const ArchiveSettings& settings);
    void CreateTracks(uint32_t trackMask);
    Status CompleteArchiveWrite(Status outcome, const ArchiveSettings& settings);
    bool CloseFiles(bool withOpenGroups);
    static void DeleteFileset(const ArchiveSettings& settings);

    // CArchiveWriterOpening.cpp: the command thread.
    void ExecuteCommands(const ArchiveSettings& settings);
    std::optional<StreamSlot> OpenChannelStream(uint8_t channel, const ArchiveSettings& settings);
    std::optional<StreamSlot> OpenPlaybackStream(uint8_t channel, uint16_t port, const ArchiveSettings& settings);
    std::optional<StreamSlot> OpenLiveStream(uint8_t channel, uint16_t port);
    void HandOver(StreamSlot slot);
    static bool IsRefusal(std::optional<int> status, uint8_t channel);

    // CArchiveWriterReading.cpp: the data thread.
    void DataThread(std::chrono::milliseconds maxSilence);
    void ReadStreams(std::chrono::milliseconds maxSilence);
    bool TakeOpenedStreams(std::vector<StreamSlot>& slots);
    void RetrieveStreamingData(StreamSlot& slot);
    void TakeWindow();
    bool TakeLiveReplyHeader(StreamSlot& slot);
    void ReadPackets(StreamSlot& slot);
    void HandleVideo(StreamSlot& slot, const Packet& packet);
    void EndChannel(StreamSlot& slot);
    void UpdateRecordingProgress(StreamSlot& slot, Instant time);
    CRecordingStream* FindTrack(uint8_t channel);

    const std::shared_ptr<IiProxyData> m_device;
    const std::shared_ptr<IiConnector> m_connector;
    const ComPtr<IiMediaDatabase> m_mediaDatabase;

    // The last in the order of locks; no listener, host object or request is called under it.
    CCriticalSection m_lock;
    CCondition m_changed;
    ArchiveSettings m_settings;
    Status m_status = awsInitialized;
    std::optional<Status> m_outcome;          // the mailbox: the first reason to end, which nothing replaces
    std::vector<StreamSlot> m_openedStreams;  // on their way to the data thread
    bool m_isOpening = true;
    bool m_isReading = false;

    // What the data-size search has reported.
    std::atomic<uint64_t> m_kilobytes = 0;
    std::atomic<uint32_t> m_estimationPercent = 0;

    // Set with the outcome.
    std::atomic<bool> m_isEnding = false;
    CEvent m_abort{ResetMode::Manual};

    CEvent m_dataEvent{ResetMode::Manual};  // there is news for the data thread
    int m_transactionId = 0;                // the command thread's

    // The control thread's, and the data thread's while m_isReading.
    ComPtr<ILmraMediaFileWriter> m_writer;
    std::map<uint8_t, CRecordingStream> m_tracks;
    bool m_ownsFiles = false;    // the host's writer was initialised
    bool m_hasReceived = false;  // any audio or video packet, usable or not
    bool m_areFilesSound = true;
    Instant m_windowStart;
    Instant m_windowEnd;
    std::vector<uint8_t> m_correctionBuffer;
};

}  // namespace tarsk
