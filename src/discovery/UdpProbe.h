#pragma once

#include <array>

#include "discovery/IiProbe.h"
#include "discovery/UdpSocket.h"

namespace tarsk {

// What the two probes share: their two sockets, and room for one datagram.
class CUdpProbe : public IiProbe {
public:
    ~CUdpProbe() override { Close(); }

    const char* ModeName() const noexcept final { return m_modeName; }

    void Close() noexcept final
    {
        for (UniqueSocket& socket : m_sockets)
            CloseSocketTemplate(socket);
    }

    bool IsOpen() const noexcept final { return m_sockets[0] || m_sockets[1]; }

protected:
    explicit CUdpProbe(const char* modeName) noexcept : m_modeName(modeName) {}

    std::array<UniqueSocket, 2> m_sockets;  // in the order of closing
    std::array<uint8_t, kDatagramBufferSize> m_buffer{};

private:
    const char* const m_modeName;
};

}  // namespace tarsk
