/*
 * Drives a non-blocking IPv4 socket with one event, m_signal, on which it waits together with an
 * abort or wake event. Open comes first, then Connect, which leaves the socket watched for
 * reading; WaitWritable changes that for a while and restores it. m_isDry tells that a read has
 * probably emptied the socket, and only then do Receive and WaitReadable wait for it. m_probe
 * limits how long that guess is believed. An end that was noticed stays in m_endError, and later
 * calls of Receive report it again.
 */
#include "transport/TcpConnection.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>

#include <ws2tcpip.h>

namespace tarsk {
namespace {

using std::chrono::milliseconds;

// FD_CLOSE is in both sets, so the end of a connection wakes either kind of wait.
constexpr long kReadEvents = FD_READ | FD_CLOSE;
constexpr long kWriteEvents = FD_WRITE | FD_CLOSE;

// How long a socket that a read has most likely emptied may stay silent before it is read again.
constexpr milliseconds kProbePause{100};

// A wait names only the first of its signalled events, so the sockets take turns at being first.
std::atomic<size_t> g_turn = 0;

int ToLength(size_t size)
{
    // Winsock takes lengths as int. A larger size is merely handled in part, and Send loops over
    // the rest.
    return static_cast<int>(std::min<size_t>(size, INT_MAX));
}

SocketResult WithError(SocketResult result, int error)
{
    WSASetLastError(error);
    return result;
}

// Under Wine, recv ends a reset connection as it does a closed one; but only the closed one still has a peer.
bool HasPeer(SOCKET socket)
{
    sockaddr_in peer{};
    int size = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

}  // namespace

std::optional<in_addr> ResolveHost(const std::string& host)
{
    if (in_addr address{}; inet_pton(AF_INET, host.c_str(), &address) == 1)
        return address;

    const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    UniqueHandle<addrinfo*, freeaddrinfo> found;
    // For an empty name Windows would answer with the computer's own addresses.
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, found.Put()) != 0)
        return std::nullopt;
    return reinterpret_cast<const sockaddr_in*>(found.Get()->ai_addr)->sin_addr;
}

bool CTcpConnection::Open(std::optional<int> receiveBufferSize)
{
    m_socket = UniqueSocket(
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    if (!m_socket || !receiveBufferSize)
        return static_cast<bool>(m_socket);
    const int size = *receiveBufferSize;
    // Set before Connect, since TCP settles its window scale in the handshake.
    return setsockopt(m_socket.Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size) == 0;
}

SocketResult CTcpConnection::Connect(in_addr address, uint16_t port, milliseconds timeout, const CEvent* abort)
{
    const sockaddr_in peer{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = address};
    // Must precede connect, which would otherwise block and ignore the time-out.
    if (!Watch(FD_CONNECT))
        return SocketResult::Failed;
    if (connect(m_socket.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        return SocketResult::Failed;

    std::optional<int> error;
    // The outcome is fetched after each wait. A signal without a connect outcome leads to another
    // wait for the time that remains.
    for (const Deadline deadline(timeout); !error; error = TakeOutcome(FD_CONNECT_BIT)) {
        if (const SocketResult result = WaitForSignal(deadline.Remaining(), abort); result != SocketResult::Ok)
            return result;
    }
    if (*error != 0)
        return WithError(*error == WSAETIMEDOUT ? SocketResult::TimedOut : SocketResult::Failed, *error);
    return Watch(kReadEvents) ? SocketResult::Ok : SocketResult::Failed;
}

SocketResult CTcpConnection::WaitWritable(milliseconds timeout, const CEvent* abort)
{
    if (IsWritable())
        return SocketResult::Ok;
    // This replaces the read events, so every way out from here has to go through the Watch at the
    // end.
    if (!Watch(kWriteEvents))
        return SocketResult::Failed;

    SocketResult result = SocketResult::Ok;
    for (const Deadline deadline(timeout); result == SocketResult::Ok && !IsWritable();) {
        // Only a close with an error ends the wait; after an orderly one the peer may still be
        // reading. End keeps the error for Receive, as asking has cleared it from the socket's
        // record.
        if (const std::optional<int> error = TakeOutcome(FD_CLOSE_BIT); error.value_or(0) != 0)
            result = End(*error);
        else
            result = WaitForSignal(deadline.Remaining(), abort);
    }
    // Saved because Watch calls Winsock, which may overwrite it.
    const int reason = WSAGetLastError();
    return Watch(kReadEvents) ? WithError(result, reason) : SocketResult::Failed;
}

SocketResult CTcpConnection::Send(std::string_view bytes, milliseconds timeout, const CEvent* abort)
{
    // One deadline covers all the pieces, however many sends they take.
    for (const Deadline deadline(timeout); !bytes.empty();) {
        const int sent = send(m_socket.Get(), bytes.data(), ToLength(bytes.size()), 0);
        if (sent != SOCKET_ERROR)
            bytes.remove_prefix(sent);
        else if (WSAGetLastError() != WSAEWOULDBLOCK)
            return SocketResult::Failed;
        else if (const SocketResult result = WaitWritable(deadline.Remaining(), abort); result != SocketResult::Ok)
            return result;
    }
    return SocketResult::Ok;
}

SocketResult CTcpConnection::Receive(ReceiveBuffer& buffer, milliseconds timeout, const CEvent* abort)
{
    if (m_endError)
        return End(*m_endError);
    // Reads that keep finding bytes never reach WaitForSignal, where an abort is otherwise
    // noticed.
    if (abort && IsFlooding() && abort->Wait(milliseconds::zero()))
        return SocketResult::Aborted;
    if (timeout == milliseconds::zero())
        return ReceiveNow(buffer);

    for (const Deadline deadline(timeout);;) {
        if (m_isDry) {
            // With 3000 ms left and a fresh probe, this waits 100 ms, reads once, and if nothing
            // was there waits for the remaining 2900 ms, as the read has removed the probe.
            const milliseconds wait =
                m_probe ? std::min(deadline.Remaining(), m_probe->Remaining()) : deadline.Remaining();
            const SocketResult result = WaitForSignal(wait, abort);
            if (result != SocketResult::Ok && (result != SocketResult::TimedOut || !m_probe))
                return result;
        }
        if (const SocketResult result = ReceiveNow(buffer); result != SocketResult::TimedOut)
            return result;
    }
}

CTcpConnection::ReadySet CTcpConnection::WaitReadable(std::span<CTcpConnection* const> connections,
                                                      milliseconds timeout, const CEvent& wake)
{
    for (const Deadline deadline(timeout);;) {
        ReadySet ready;
        bool isFlooded = false;
        std::array<HANDLE, ready.size() + 1> signals{};
        std::array<size_t, ready.size()> places{};
        DWORD dryCount = 0;
        const auto now = std::chrono::steady_clock::now();
        milliseconds wait = deadline.RemainingAt(now);

        const size_t count = std::min(connections.size(), ready.size());
        // With three connections, turn 4 visits places 1, 2 and 0. With none the loop does not
        // run, so nothing is divided by zero.
        for (size_t i = 0, turn = g_turn++; i < count; ++i) {
            const size_t place = (turn + i) % count;
            const CTcpConnection* connection = connections[place];
            // Connections that are not dry, or whose probe is due, count as ready without asking
            // the system; their read may still find nothing.
            if (connection && connection->m_isDry && !connection->IsProbeDue(now)) {
                places[dryCount] = place;
                signals[dryCount++] = connection->m_signal.Handle();
                if (connection->m_probe)
                    wait = std::min(wait, connection->m_probe->RemainingAt(now));
            } else if (connection) {
                ready.set(place);
                isFlooded |= connection->IsFlooding() || connection->m_endError;
            }
        }
        // If one is flooding, the events are polled with no wait before returning, or it could
        // keep the dry sockets and the wake event from being noticed.
        if (ready.any() && !isFlooded)
            return ready;

        // Last in the list, so a socket signalled at the same time is named first.
        signals[dryCount] = wake.Handle();
        const DWORD outcome =
            WaitForMultipleObjects(dryCount + 1, signals.data(), FALSE, ready.any() ? 0 : ToWaitTime(wait));
        if (const DWORD first = outcome - WAIT_OBJECT_0; first < dryCount) {
            // Keeps the socket ready for later calls until a read has settled the matter.
            connections[places[first]]->m_isDry = false;
            ready.set(places[first]);
        }
        // A wait that only a probe's pause has ended goes round again, and that socket is then due a read.
        if (outcome != WAIT_TIMEOUT || ready.any() || deadline.HasPassed())
            return ready;
    }
}

// Also makes the socket non-blocking.
bool CTcpConnection::Watch(long events)
{
    // What arrived before the change is not known, so the next Receive reads before it waits.
    m_isDry = false;
    m_probe.reset();
    return WSAEventSelect(m_socket.Get(), m_signal.Handle(), events) == 0;
}

SocketResult CTcpConnection::WaitForSignal(milliseconds timeout, const CEvent* abort)
{
    // The abort event comes first because a wait names the lowest index that is signalled; an
    // abort thus wins over data.
    const std::array events = {abort ? abort->Handle() : nullptr, m_signal.Handle()};
    const std::span awaited = std::span(events).subspan(abort ? 0 : 1);
    const DWORD outcome =
        WaitForMultipleObjects(static_cast<DWORD>(awaited.size()), awaited.data(), FALSE, ToWaitTime(timeout));

    if (outcome == WAIT_TIMEOUT)
        return WithError(SocketResult::TimedOut, WSAETIMEDOUT);
    if (outcome == WAIT_FAILED)
        return SocketResult::Failed;
    if (abort && outcome == WAIT_OBJECT_0)
        return SocketResult::Aborted;
    m_isDry = false;
    return SocketResult::Ok;
}

// The error code with which a watched event has occurred, 0 for success; nothing when it has not occurred.
std::optional<int> CTcpConnection::TakeOutcome(int eventBit)
{
    WSANETWORKEVENTS events{};
    // With a null event the call clears the socket's record but does not reset m_signal.
    if (WSAEnumNetworkEvents(m_socket.Get(), nullptr, &events) != 0)
        return WSAGetLastError();
    if ((events.lNetworkEvents & (1 << eventBit)) == 0)
        return std::nullopt;
    return events.iErrorCode[eventBit];
}

// Also true for a broken socket, whose next send tells what is wrong.
bool CTcpConnection::IsWritable() const
{
    fd_set writable{.fd_count = 1, .fd_array = {m_socket.Get()}};
    timeval noWait{};
    // Zero time makes this a poll. An error is -1 and so counts as writable.
    return select(0, nullptr, &writable, nullptr, &noWait) != 0;
}

SocketResult CTcpConnection::ReceiveNow(ReceiveBuffer& buffer)
{
    // The room is never empty, so a count of 0 below can only mean that the connection has ended.
    const std::span<uint8_t> room = buffer.MakeRoom();
    const int count = recv(m_socket.Get(), reinterpret_cast<char*>(room.data()), ToLength(room.size()), 0);
    const int error = count == SOCKET_ERROR ? WSAGetLastError() : 0;

    m_isDry = error == WSAEWOULDBLOCK;
    m_readsInARow = count > 0 ? m_readsInARow + 1 : 0;
    m_probe.reset();
    if (m_isDry)
        return WithError(SocketResult::TimedOut, WSAETIMEDOUT);
    if (count == SOCKET_ERROR)
        return End(error);
    if (count == 0)
        return End(HasPeer(m_socket.Get()) ? 0 : WSAECONNRESET);
    buffer.Commit(count);

    // Bytes that are left after a read signal again. So the read that would find nothing, which costs as much as
    // one that finds something, is put off until the socket has been silent for a while.
    if (static_cast<size_t>(count) < room.size()) {
        // 1000 bytes into 16384 get here. A read that fills the room does not, so the next Receive
        // reads at once, and only such full reads add up in m_readsInARow.
        m_isDry = true;
        m_readsInARow = 0;
        m_probe.emplace(kProbePause);
    }
    return SocketResult::Ok;
}

SocketResult CTcpConnection::End(int error)
{
    // 0 is stored too: it stands for an orderly close, while an empty value means that no end was
    // seen.
    m_endError = error;
    return WithError(error == 0 ? SocketResult::Closed : SocketResult::Failed, error);
}

}  // namespace tarsk
