#pragma once

#include "foundation/HostObjects.h"
#include "foundation/com/Com.h"
#include "session/DeviceLock.h"
#include "streaming/IiReplayStream.h"
#include "streaming/ReplayQueue.h"

namespace tarsk {

// What the four replay streams share. The host calls StartStreaming and then sets the playback mode, which chooses
// the streamer to attach to; a time and a rate that it sets before are passed on then.
class CReplayStream : public com::Object<IOpenReplayStream> {
public:
    CReplayStream(const DataStreamInit& init, StreamLogicalType kind);

    HRESULT StartStreaming() noexcept override;
    HRESULT StopStreaming() noexcept override;
    HRESULT get_LogicalType(GUID* type) noexcept override { return com::Return(type, HostIdOf(m_kind)); }
    HRESULT get_StreamURL(BSTR* url) noexcept override { return com::Return(url, L""); }
    HRESULT get_SourceID(BSTR* id) noexcept override { return com::Return(id, L""); }
    HRESULT put_PlaybackTime(DATE time) noexcept override;
    HRESULT put_PlaybackRate(long rate) noexcept override;
    HRESULT put_PlaybackMode(PlaybackModeEnum mode) noexcept override;
    HRESULT MoveTo(ULONGLONG transactionId) noexcept override;
    HRESULT Next(long maxCount, IOpenStreamItems** items, long* flags, ULONGLONG* transactionId) noexcept override;
    HRESULT get_PlaybackController(IPlaybackController** controller) noexcept override;
    HRESULT Invalidate(DATE* start, DATE* end) noexcept override { return start && end ? S_FALSE : E_POINTER; }

protected:
    // All that follows needs the device lock.
    const IiProxyData& Device() const noexcept { return *m_init.device; }

    // The first start attaches and the last stop detaches.
    void CountStart(bool isExport);
    void CountStop() noexcept;
    void ForgetPendingValues() noexcept { m_isStartRequested = m_isTimePending = m_isRatePending = false; }

    virtual void OnAttaching(IiReplayStreamer& /*streamer*/, bool /*isExport*/) {}

    // The steps of Next: whether there is a collection to hand out, which items may go into it, and which went.
    virtual bool PrepareNext() { return Streamer() != nullptr; }
    virtual bool IsDue(const ReplayQueueItem& /*item*/) const { return true; }
    virtual void OnDelivered(const ReplayQueueItem& /*item*/) {}

    IiReplayStreamer* Streamer() const noexcept { return m_streamer.get(); }
    const CReplayQueue& Queue() const noexcept { return m_queue; }
    uint32_t Channel() const noexcept { return m_init.channel; }
    int AttachCount() const noexcept { return m_attachCount; }
    std::string PlaybackTimeText() const { return FormatDateTime(m_playbackTime, true); }

    void TraceStart() const noexcept;
    void TraceStop() const noexcept;

private:
    void FinalRelease() noexcept override { Detach(); }
    void Attach(bool isExport);
    void Detach() noexcept;
    void PassOnPendingValues();

    ReplayStreamHandle Handle() const noexcept { return reinterpret_cast<ReplayStreamHandle>(this); }
    bool ShowsPictures() const noexcept;

    const DataStreamInit m_init;
    const StreamLogicalType m_kind;
    CReplayQueue m_queue;
    HostFactory m_collections{CLSID_StreamItemsCollection};
    std::shared_ptr<IiReplayStreamer> m_streamer;  // while attached
    int m_attachCount = 0;

    DATE m_playbackTime = 0;
    int32_t m_rate = 0;
    uint64_t m_hostTransactionId = 0;
    bool m_isStartRequested = false;
    bool m_isTimePending = false;
    bool m_isRatePending = false;
};

}  // namespace tarsk
