#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "streaming/PacketReader.h"
#include "streaming/ReplayPosition.h"
#include "streaming/ReplayTransaction.h"
#include "transport/CMySocket.h"

namespace tarsk {

// One channel of a replay streamer, as the client, the command thread and the channel's reader share it.
// Its lock is taken last, and is never held while waiting for the network.
class ReplayStreamSlot {
public:
    // What the reader has to go by.
    struct State {
        std::shared_ptr<CMySocket> socket;
        TransactionRecord transaction;
        uint64_t restarts = 0;  // items read before a restart are of no more use
        uint64_t refusals = 0;  // each ends the stream for the host
        uint64_t version = 0;
        bool isStopped = false;
    };

    // For the client.
    void Enable() noexcept;
    void Disable() noexcept;
    void NotifyRoom() noexcept;
    void Stop() noexcept;

    // For the command thread. A disabled slot takes no connection.
    void Open(std::shared_ptr<CMySocket> socket, std::string streamId) noexcept;
    void Close() noexcept;
    void Reset() noexcept;  // closes, and forgets the position
    std::optional<std::string> StreamId() const;
    std::optional<DATE> ResumeTime() const noexcept;
    bool TakeBroken() noexcept;  // whether the reader has given up a connection since the last call

    // A seek while paused plays until the pause comes, and a pause that overtakes the frame at the position leaves the
    // host without a picture. Returns once the reader has passed that frame, the connection was given up or the round
    // ended, or after the patience, as where the recorder has no frame to show.
    void AwaitStill(std::chrono::milliseconds patience) noexcept;
    // Ends the waits for a still of the round, until the next begins.
    void EndRound(bool isOver) noexcept;

    // The recorder refused the stream of the transaction; it is not asked again before the next.
    void Refuse() noexcept;
    bool IsRefused() const noexcept;

    // Each makes a transaction the only one whose packets count: at a new position, going on from ResumeTime, or
    // going on at another speed from where reading has come to.
    void Begin(const TransactionRecord& transaction) noexcept;
    void Resume(const TransactionRecord& transaction) noexcept;
    void GoOn(const TransactionRecord& transaction) noexcept;

    // For the reader. The interrupt is set when the socket of the last Look is no longer the slot's.
    State Look() noexcept;
    const CEvent& Interrupt() const noexcept { return m_interrupt; }
    void WaitForChange(uint64_t version) noexcept;
    void WaitForRoom(uint64_t version) noexcept;

    // Move the position to a video or audio packet, or over a gap. False when that is overtaken or a repetition.
    bool Advance(const Packet& packet) noexcept;
    bool Advance(uint64_t transactionId, const ReplayGap& gap) noexcept;

    // False when the socket had been given up already.
    bool CloseBroken(const CMySocket& socket) noexcept;

private:
    void Changed() noexcept;
    ReplayPosition* PositionIn(uint64_t transactionId) noexcept;  // null when that transaction is overtaken
    void ShowStillIfPaused() noexcept;

    CCriticalSection m_lock;
    CCondition m_changed;
    State m_state;
    std::string m_streamId;
    std::optional<ReplayPosition> m_position;
    bool m_isEnabled = false;
    bool m_hasBroken = false;
    bool m_isRefused = false;
    bool m_wantsRoom = false;
    bool m_isRoundOver = false;
    bool m_isInterrupted = false;  // spares the system call that would reset the event for every packet
    CEvent m_interrupt{ResetMode::Manual};
};

}  // namespace tarsk
