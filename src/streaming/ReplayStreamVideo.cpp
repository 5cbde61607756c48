#include "foundation/log/Log.h"
#include "streaming/ReplayStream.h"

namespace tarsk {
namespace {

// The stream that leads: its Next sets off what the host has asked of all streams of the controller.
class CoReplayStreamVideo final : public com::Extends<CReplayStream, IiReplayStreamVideo> {
public:
    explicit CoReplayStreamVideo(const DataStreamInit& init) : Extends(init, StreamLogicalType::Video) {}

    void SetLinkedStream(ComPtr<IiReplayStreamMetadata> metadata) noexcept override { m_linked = std::move(metadata); }

    HRESULT StartStreaming() noexcept override
    {
        return Locked(Device(), [&] {
            LOG_OPERATE("Start streaming video: chan=%u count=%d", Channel(), AttachCount() + 1);
            return CReplayStream::StartStreaming();
        });
    }

    HRESULT StopStreaming() noexcept override
    {
        LOG_ENTRY();
        return CReplayStream::StopStreaming();
    }

    HRESULT get_StreamURL(BSTR* url) noexcept override
    {
        LOG_OPERATE("Stream url=.");
        return CReplayStream::get_StreamURL(url);
    }

    HRESULT get_SourceID(BSTR* id) noexcept override
    {
        LOG_OPERATE("Source id=.");
        return CReplayStream::get_SourceID(id);
    }

    HRESULT put_PlaybackRate(long rate) noexcept override
    {
        return Locked(Device(), [&] {
            LOG_OPERATE("Playback rate=%ld.go to time=%s.", rate, PlaybackTimeText().c_str());
            return CReplayStream::put_PlaybackRate(rate);
        });
    }

    HRESULT MoveTo(ULONGLONG transactionId) noexcept override
    {
        return Locked(Device(), [&] {
            LOG_OPERATE("Move to time:%s.Transaction id=%llu.", PlaybackTimeText().c_str(), transactionId);
            return CReplayStream::MoveTo(transactionId);
        });
    }

private:
    void OnAttaching(IiReplayStreamer& streamer, bool isExport) override
    {
        if (isExport)
            streamer.EnableExportMode();
    }

    bool PrepareNext() override
    {
        if (Streamer())
            Streamer()->CompleteStreamParameters();
        return true;
    }

    // A frame's metadata is queued before the frame, so it is either waiting or with the host.
    bool IsDue(const ReplayQueueItem& item) const override
    {
        const std::optional<uint64_t> waiting = m_linked ? m_linked->GetWaitingItemNumber() : std::nullopt;
        return !waiting || item.number < *waiting;
    }

    void OnDelivered(const ReplayQueueItem& item) override
    {
        const DATE time = item.item->GetDeviceTime();
        if (m_linked)
            LOG_DEBUG("###time=%s, transactionid=%llu", FormatDateTime(time, true).c_str(), item.hostTransactionId);
        if (!item.isGap)
            Streamer()->SetLastDeliveredTime(item.hostTransactionId, time);
    }

    ComPtr<IiReplayStreamMetadata> m_linked;
};

}  // namespace

ComPtr<IiReplayStreamVideo> CreateReplayStreamVideo(const DataStreamInit& init)
{
    return com::Make<CoReplayStreamVideo>(init);
}

}  // namespace tarsk
