#include "discovery/UdpSocket.h"

#include <array>
#include <cstdio>

#include "foundation/log/Log.h"

namespace tarsk {
namespace {

constexpr char kStepCodeFormat[] = " Error code=%d.";

}  // namespace

void ReportSocketError(const LogSite& where, const char* text, const char* codeFormat) noexcept
{
    const int error = WSAGetLastError();
    std::array<char, 64> code{};
    std::snprintf(code.data(), code.size(), codeFormat, error);
    WriteLog(LogLevel::Error, where, "%s%s", text, code.data());
    if (IsTraced(kTraceError.level))
        WriteTrace(kTraceError.category, nullptr, where, "%s", text);
}

// Not inherited, or a child process of the host would keep the port.
UniqueSocket OpenUdpSocket(const char* failure, DWORD flags) noexcept
{
    UniqueSocket socket(
        WSASocketA(AF_INET, SOCK_DGRAM, 0, nullptr, 0, flags | WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    if (!socket)
        ReportSocketError(TARSK_LOG_SITE, failure, kStepCodeFormat);
    return socket;
}

bool SetNonBlocking(const UniqueSocket& socket, const char* failure) noexcept
{
    u_long isOn = TRUE;
    if (ioctlsocket(socket.Get(), FIONBIO, &isOn) == 0)
        return true;
    ReportSocketError(TARSK_LOG_SITE, failure, kStepCodeFormat);
    return false;
}

bool Bind(const UniqueSocket& socket, const Endpoint& local, const char* failure) noexcept
{
    if (bind(socket.Get(), local.Get(), sizeof local) == 0)
        return true;
    ReportSocketError(TARSK_LOG_SITE, failure, kStepCodeFormat);
    return false;
}

bool SetSocketOption(const UniqueSocket& socket, int level, int name, std::span<const char> value,
                     const char* failure) noexcept
{
    if (setsockopt(socket.Get(), level, name, value.data(), static_cast<int>(value.size())) == 0)
        return true;
    if (failure)
        ReportSocketError(TARSK_LOG_SITE, failure, kStepCodeFormat);
    return false;
}

bool SendTo(const UniqueSocket& socket, const Endpoint& peer, std::string_view datagram, const char* failure) noexcept
{
    if (sendto(socket.Get(), datagram.data(), static_cast<int>(datagram.size()), 0, peer.Get(), sizeof peer) >= 0)
        return true;
    ReportSocketError(TARSK_LOG_SITE, failure, " error=%d.");
    return false;
}

std::optional<std::span<const uint8_t>> Receive(const UniqueSocket& socket, std::span<uint8_t> buffer) noexcept
{
    const int size = recv(socket.Get(), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
    if (size == SOCKET_ERROR)
        return std::nullopt;
    return buffer.first(size);
}

void CloseSocketTemplate(UniqueSocket& socket) noexcept
{
    if (!socket)
        return;
    LOG_WARNING("closesocket socket=%d.", static_cast<int>(socket.Get()));
    if (closesocket(socket.Detach()) != 0)
        ReportSocketError(TARSK_LOG_SITE, "CloseSocketTemplate() failed!", " Winsock error=%d");
}

}  // namespace tarsk
