#include "streaming/ReplayStreamSlot.h"

#include <utility>

namespace tarsk {

void ReplayStreamSlot::Enable() noexcept
{
    CScopedLock lock(m_lock);
    m_isEnabled = true;
}

void ReplayStreamSlot::Disable() noexcept
{
    CScopedLock lock(m_lock);
    m_isEnabled = false;
    Reset();
}

void ReplayStreamSlot::NotifyRoom() noexcept
{
    CScopedLock lock(m_lock);
    ++m_state.version;  // for a reader that was refused and does not wait yet
    if (m_wantsRoom)
        m_changed.NotifyAll();
}

void ReplayStreamSlot::Stop() noexcept
{
    CScopedLock lock(m_lock);
    m_state.isStopped = true;
    Disable();
}

void ReplayStreamSlot::Open(std::shared_ptr<CMySocket> socket, std::string streamId) noexcept
{
    CScopedLock lock(m_lock);
    if (!m_isEnabled)
        return;
    m_state.socket = std::move(socket);
    m_streamId = std::move(streamId);
    Changed();
}

void ReplayStreamSlot::Close() noexcept
{
    CScopedLock lock(m_lock);
    if (!std::exchange(m_state.socket, nullptr))
        return;
    m_isInterrupted = true;
    m_interrupt.Set();
    Changed();
}

void ReplayStreamSlot::Reset() noexcept
{
    CScopedLock lock(m_lock);
    Close();
    m_position.reset();
    m_hasBroken = m_isRefused = false;
    ++m_state.restarts;
    Changed();
}

std::optional<std::string> ReplayStreamSlot::StreamId() const
{
    CScopedLock lock(m_lock);
    return m_state.socket ? std::optional(m_streamId) : std::nullopt;
}

std::optional<DATE> ReplayStreamSlot::ResumeTime() const noexcept
{
    CScopedLock lock(m_lock);
    return m_position ? std::optional(m_position->ResumeTime()) : std::nullopt;
}

bool ReplayStreamSlot::TakeBroken() noexcept
{
    CScopedLock lock(m_lock);
    return std::exchange(m_hasBroken, false);
}

void ReplayStreamSlot::AwaitStill(std::chrono::milliseconds patience) noexcept
{
    CScopedLock lock(m_lock);
    m_changed.Wait(
        lock, [&] { return !m_state.socket || m_isRoundOver || (m_position && m_position->HasShownStill()); },
        patience);
}

void ReplayStreamSlot::EndRound(bool isOver) noexcept
{
    CScopedLock lock(m_lock);
    m_isRoundOver = isOver;
    m_changed.NotifyAll();
}

void ReplayStreamSlot::Refuse() noexcept
{
    CScopedLock lock(m_lock);
    m_isRefused = true;
    ++m_state.refusals;
    Changed();
}

bool ReplayStreamSlot::IsRefused() const noexcept
{
    CScopedLock lock(m_lock);
    return m_isRefused;
}

void ReplayStreamSlot::Begin(const TransactionRecord& transaction) noexcept
{
    CScopedLock lock(m_lock);
    m_position.emplace(transaction.time);
    m_state.transaction = transaction;
    m_isRefused = false;
    ShowStillIfPaused();
    ++m_state.restarts;
    Changed();
}

void ReplayStreamSlot::Resume(const TransactionRecord& transaction) noexcept
{
    CScopedLock lock(m_lock);
    if (m_position)
        m_position->Resume(transaction.time, transaction.rate < 0);
    m_state.transaction = transaction;
    m_isRefused = false;
    ShowStillIfPaused();
    Changed();
}

// What the reader holds back and what the streams have queued stay theirs: they follow what the host took.
void ReplayStreamSlot::GoOn(const TransactionRecord& transaction) noexcept
{
    CScopedLock lock(m_lock);
    if (m_position)
        m_position->GoOn(transaction.rate < 0);
    m_state.transaction = transaction;
    m_isRefused = false;
    Changed();
}

ReplayStreamSlot::State ReplayStreamSlot::Look() noexcept
{
    CScopedLock lock(m_lock);
    if (std::exchange(m_isInterrupted, false))
        m_interrupt.Reset();
    return m_state;
}

void ReplayStreamSlot::WaitForChange(uint64_t version) noexcept
{
    CScopedLock lock(m_lock);
    m_changed.Wait(lock, [&] { return m_state.version != version; });
}

void ReplayStreamSlot::WaitForRoom(uint64_t version) noexcept
{
    CScopedLock lock(m_lock);
    m_wantsRoom = true;
    m_changed.Wait(lock, [&] { return m_state.version != version; });
    m_wantsRoom = false;
}

bool ReplayStreamSlot::Advance(const Packet& packet) noexcept
{
    CScopedLock lock(m_lock);
    ReplayPosition* const position = PositionIn(packet.transactionId);
    if (!position)
        return false;

    const DATE time = packet.header.Time();
    if (packet.header.type != FrameStreamType::Video)
        return position->AddAudio(time);
    const bool isNew = position->AddVideo(time, packet.frame.isKeyFrame);
    if (isNew && position->HasShownStill())
        m_changed.NotifyAll();  // for the command thread's AwaitStill; no version, as the reader has nothing new
    return isNew;
}

bool ReplayStreamSlot::Advance(uint64_t transactionId, const ReplayGap& gap) noexcept
{
    CScopedLock lock(m_lock);
    ReplayPosition* const position = PositionIn(transactionId);
    return position && position->AddGap(gap);
}

bool ReplayStreamSlot::CloseBroken(const CMySocket& socket) noexcept
{
    CScopedLock lock(m_lock);
    if (m_state.socket.get() != &socket)
        return false;
    Close();
    m_hasBroken = true;
    return true;
}

void ReplayStreamSlot::Changed() noexcept
{
    ++m_state.version;
    m_changed.NotifyAll();
}

ReplayPosition* ReplayStreamSlot::PositionIn(uint64_t transactionId) noexcept
{
    if (!m_state.socket || transactionId != m_state.transaction.deviceTransactionId)
        return nullptr;
    if (!m_position) {
        m_position.emplace(m_state.transaction.time);
        ShowStillIfPaused();
    }
    return &*m_position;
}

// Begin and Resume go with a seek, after which the recorder plays until it is paused again.
void ReplayStreamSlot::ShowStillIfPaused() noexcept
{
    const TransactionRecord& transaction = m_state.transaction;
    if (m_position && transaction.IsPause())
        m_position->ShowStill(transaction.time, transaction.rate < 0);
}

}  // namespace tarsk
