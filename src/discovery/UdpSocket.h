// The Winsock calls of discovery. A call that fails reports itself: to the log with Winsock's error code, and to the
// trace channel without it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <winsock2.h>

#include "foundation/Handle.h"
#include "foundation/log/LogSite.h"

namespace tarsk {

// An IPv4 address and a port, in the forms that Winsock takes.
struct Endpoint : sockaddr_in {
    Endpoint(uint32_t address, uint16_t port) noexcept : sockaddr_in{}
    {
        sin_family = AF_INET;
        sin_addr.s_addr = htonl(address);
        sin_port = htons(port);
    }

    const sockaddr* Get() const noexcept { return reinterpret_cast<const sockaddr*>(this); }
};

// Writes `text` to both channels, and to the log Winsock's last error as well, in `codeFormat` (a format of one int).
void ReportSocketError(const LogSite& where, const char* text, const char* codeFormat) noexcept;

// The steps of opening a socket: each reports its failure as `failure` with the error code.
UniqueSocket OpenUdpSocket(const char* failure, DWORD flags = 0) noexcept;
bool SetNonBlocking(const UniqueSocket& socket, const char* failure) noexcept;
bool Bind(const UniqueSocket& socket, const Endpoint& local, const char* failure) noexcept;
bool SetSocketOption(const UniqueSocket& socket, int level, int name, std::span<const char> value,
                     const char* failure) noexcept;

// A null `failure` leaves a failure unreported.
template <class Value>
bool SetOption(const UniqueSocket& socket, int level, int name, const Value& value,
               const char* failure = nullptr) noexcept
{
    return SetSocketOption(socket, level, name, {reinterpret_cast<const char*>(&value), sizeof value}, failure);
}

bool SendTo(const UniqueSocket& socket, const Endpoint& peer, std::string_view datagram, const char* failure) noexcept;

// Empty when there was nothing to read or the read failed, which the caller reports: the two protocols differ in what
// a failed read means.
std::optional<std::span<const uint8_t>> Receive(const UniqueSocket& socket, std::span<uint8_t> buffer) noexcept;

// Closes an open socket, and reports a failure to close it.
void CloseSocketTemplate(UniqueSocket& socket) noexcept;

}  // namespace tarsk
