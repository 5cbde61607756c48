#include "streaming/ReplayStream.h"

#include "foundation/log/Log.h"

namespace tarsk {

CReplayStream::CReplayStream(const DataStreamInit& init, StreamLogicalType kind)
    : m_init(init), m_kind(kind), m_queue(kind, init.channel)
{
}

HRESULT CReplayStream::StartStreaming() noexcept
{
    return Locked(Device(), [&] {
        TraceStart();
        m_isStartRequested = true;
    });
}

HRESULT CReplayStream::StopStreaming() noexcept
{
    return Locked(Device(), [&] {
        TraceStop();
        if (m_streamer)
            CountStop();
        else
            ForgetPendingValues();
    });
}

HRESULT CReplayStream::put_PlaybackTime(DATE time) noexcept
{
    return Locked(Device(), [&] {
        m_playbackTime = time;
        m_isTimePending = ShowsPictures();
        PassOnPendingValues();
    });
}

HRESULT CReplayStream::put_PlaybackRate(long rate) noexcept
{
    return Locked(Device(), [&] {
        m_rate = rate;
        m_isRatePending = true;
        PassOnPendingValues();
    });
}

HRESULT CReplayStream::put_PlaybackMode(PlaybackModeEnum mode) noexcept
{
    return Locked(Device(), [&] {
        if (m_isStartRequested)
            CountStart(mode == pmeExport);
        m_isStartRequested = false;
        if (m_streamer)
            m_streamer->SetStreamLMRAIframeMode(Handle(), mode == pmeScratching);
        PassOnPendingValues();
    });
}

HRESULT CReplayStream::MoveTo(ULONGLONG transactionId) noexcept
{
    return Locked(Device(), [&] {
        m_hostTransactionId = transactionId;
        if (m_streamer)
            m_streamer->MoveTo(Handle(), transactionId, m_playbackTime);
    });
}

HRESULT CReplayStream::Next(long maxCount, IOpenStreamItems** items, long* flags, ULONGLONG* transactionId) noexcept
{
    if (!items || !flags || !transactionId)
        return E_POINTER;
    *items = nullptr;
    *flags = 0;
    return Locked(Device(), [&] {
        if (!PrepareNext())
            return;
        auto collection = m_collections.Create<IOpenStreamItems>();
        const std::vector<ReplayQueueItem> taken =
            m_queue.Take(maxCount, std::bind_front(&CReplayStream::IsDue, this), *collection);
        if (!taken.empty()) {
            m_streamer->NotifyRoom();
            *flags = taken.front().isFast ? rfeFast : 0;
            *transactionId = taken.front().hostTransactionId;
        }
        for (const ReplayQueueItem& item : taken)
            OnDelivered(item);
        *items = collection.Detach();
    });
}

HRESULT CReplayStream::get_PlaybackController(IPlaybackController** controller) noexcept
{
    return com::Return(controller, m_init.extra);
}

void CReplayStream::CountStart(bool isExport)
{
    if (m_attachCount == 0)
        Attach(isExport);
    ++m_attachCount;
}

// A stop that no start matched changes nothing.
void CReplayStream::CountStop() noexcept
{
    if (m_attachCount > 0 && --m_attachCount == 0)
        Detach();
}

void CReplayStream::Attach(bool isExport)
{
    m_streamer = (isExport ? GetOrCreateExportReplayStreamer : GetOrCreateReplayStreamer)(m_init, m_init.extra.Get());
    try {
        OnAttaching(*m_streamer, isExport);
        m_streamer->AddSink(&m_queue);
        m_streamer->AddStream(Handle(), m_kind, Channel());
    } catch (...) {
        Detach();
        throw;
    }
}

void CReplayStream::Detach() noexcept
{
    if (const std::shared_ptr<IiReplayStreamer> streamer = std::exchange(m_streamer, nullptr)) {
        streamer->RemoveSink(&m_queue);
        streamer->RemoveStream(Handle());
    }
    m_queue.Clear();
    ForgetPendingValues();
}

void CReplayStream::PassOnPendingValues()
{
    if (!m_streamer)
        return;
    if (std::exchange(m_isTimePending, false))
        m_streamer->SetRequestTime(m_hostTransactionId, m_playbackTime);
    if (std::exchange(m_isRatePending, false))
        m_streamer->SetStreamReplayRate(Handle(), m_rate);
}

bool CReplayStream::ShowsPictures() const noexcept
{
    return m_kind == StreamLogicalType::Video || m_kind == StreamLogicalType::Metadata;
}

void CReplayStream::TraceStart() const noexcept
{
    TRACE(2, "[%s] Start streaming %s: chan=%u count=%d", m_init.device->Host(), ShowsPictures() ? "video" : "audio",
          Channel(), m_attachCount + 1);
}

void CReplayStream::TraceStop() const noexcept
{
    TRACE(2, "[%s] Stop streaming %s: chan=%u count=%d", m_init.device->Host(), ShowsPictures() ? "video" : "audio",
          Channel(), m_attachCount - 1);
}

}  // namespace tarsk
