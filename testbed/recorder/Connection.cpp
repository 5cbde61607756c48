#include "recorder/Connection.h"

#include <algorithm>

namespace sim {

constexpr int kReadSize = 4096;

Connection::Connection(SOCKET handle, SSL_CTX* tls) : m_socket(handle)
{
    m_socket.SetOption(IPPROTO_TCP, TCP_NODELAY, TRUE);
    m_socket.Watch(m_signal, FD_READ | FD_WRITE | FD_CLOSE);
    if (tls) {
        m_tls.reset(SSL_new(tls));
        SSL_set_fd(m_tls.get(), static_cast<int>(handle));
        SSL_set_accept_state(m_tls.get());
    }
}

Request Connection::ReadRequest()
{
    constexpr std::string_view kHeaderEnd = "\r\n\r\n";
    Request request{.text = std::move(m_unread)};
    auto& text = request.text;
    while (!request.Contains(kHeaderEnd))
        Receive(text);
    const size_t bodyStart = text.find(kHeaderEnd) + kHeaderEnd.size();
    const Request header{.text = text.substr(0, bodyStart)};
    const size_t bodySize = std::strtoul(header.Header("Content-Length").c_str(), nullptr, 10);
    while (text.size() < bodyStart + bodySize)
        Receive(text);
    // Empty lines between requests are to be passed over, so they stay with the one that they follow.
    const size_t end = std::min(text.find_first_not_of("\r\n", bodyStart + bodySize), text.size());
    m_unread = text.substr(end);
    text.resize(end);
    const size_t pathStart = text.find('/') + 1;
    request.path = text.substr(pathStart, text.find(' ', pathStart) - pathStart);
    request.body = text.substr(bodyStart, bodySize);
    return request;
}

void Connection::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (m_aborted)
            throw ConnectionOver{};
        const int size = static_cast<int>(bytes.size());
        bytes.remove_prefix(
            Moved(m_tls ? SSL_write(m_tls.get(), bytes.data(), size) : send(m_socket.Get(), bytes.data(), size, 0)));
    }
}

void Connection::Wait(Clock::time_point deadline)
{
    // The end of the connection is signalled only once, perhaps to an earlier wait: so look after each signal. A
    // stream that only sleeps between frames then costs one send and one wait a frame, which matters at hundreds.
    if (m_mayHaveNews) {
        char ignored[kReadSize];
        const int result = recv(m_socket.Get(), ignored, kReadSize, 0);
        if (result == 0 || (result < 0 && WSAGetLastError() != WSAEWOULDBLOCK))
            throw ConnectionOver{};
        m_mayHaveNews = result > 0;
        if (m_mayHaveNews)
            return;
    }
    Sleep(deadline);
}

void Connection::Close()
{
    if (m_tls)
        SSL_shutdown(m_tls.get());
    shutdown(m_socket.Get(), SD_SEND);
    for (;;)
        Wait();
}

void Connection::Reset()
{
    Abort(true);
    throw ConnectionOver{};
}

void Connection::Abort(bool reset)
{
    if (reset)
        m_socket.SetOption(SOL_SOCKET, SO_LINGER, linger{.l_onoff = 1, .l_linger = 0});
    m_aborted = true;
    Wake();
}

void Connection::Receive(std::string& text)
{
    char buffer[kReadSize];
    text.append(buffer,
                Moved(m_tls ? SSL_read(m_tls.get(), buffer, kReadSize) : recv(m_socket.Get(), buffer, kReadSize, 0)));
}

size_t Connection::Moved(int result)
{
    if (result > 0)
        return result;
    const int error = m_tls ? SSL_get_error(m_tls.get(), result) : WSAGetLastError();
    const bool again = m_tls ? error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE : error == WSAEWOULDBLOCK;
    if (result == 0 || !again)
        throw ConnectionOver{};
    Sleep();
    return 0;
}

void Connection::Sleep(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const bool isSignalled =
        !m_aborted && left > 0 &&
        WaitForSingleObject(m_signal.Get(), static_cast<DWORD>(std::min<int64_t>(left, INFINITE))) == WAIT_OBJECT_0;
    if (m_aborted)
        throw ConnectionOver{};
    if (!isSignalled)
        return;
    m_mayHaveNews = true;
    // Winsock signals each kind of event again only when this has been asked.
    WSANETWORKEVENTS events;
    WSAEnumNetworkEvents(m_socket.Get(), nullptr, &events);
}

}  // namespace sim
