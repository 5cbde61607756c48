// Across subnets: a query to the multicast group 239.255.255.251, which the replies come to as well.
#include <utility>

#include <ws2tcpip.h>

#include "discovery/UdpProbe.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

constexpr uint16_t kPort = 37810;
constexpr uint32_t kGroup = 0xEFFF'FFFB;  // 239.255.255.251
constexpr char kTtl = 64;
constexpr timeval kSelectTimeout{.tv_sec = 0, .tv_usec = 10};

class CMulticastProbe final : public CUdpProbe {
public:
    CMulticastProbe() noexcept : CUdpProbe("cross subnet") {}

    bool Open() noexcept override;
    void SendDetectorRequest() const override;
    Pass ReceiveOne(bool isFirstPass, const ReplyNote& note) override;

private:
    uint32_t GetLocalIP() const noexcept;
    bool JoinGroup(const Endpoint& local) noexcept;

    UniqueSocket& m_socket = m_sockets[0];  // sends the query and receives the replies
    UniqueSocket& m_joinedSocket = m_sockets[1];
    bool m_hasTimedOut = false;  // in this scan
};

bool CMulticastProbe::Open() noexcept
{
    m_socket = OpenUdpSocket("WSASocket() failed!", WSA_FLAG_MULTIPOINT_C_LEAF | WSA_FLAG_MULTIPOINT_D_LEAF);
    if (!m_socket)
        return false;

    SetOption(m_socket, IPPROTO_IP, IP_MULTICAST_TTL, kTtl);
    const Endpoint local(GetLocalIP(), kPort);
    return SetOption(m_socket, SOL_SOCKET, SO_REUSEADDR, TRUE, "setsockopt() failed!") &&
           Bind(m_socket, local, "bind() failed!") && JoinGroup(local) &&
           SetNonBlocking(m_socket, "ioctlsocket() set non-blocking failed!");
}

// The address of the interface through which a broadcast would leave; INADDR_ANY when there is none.
uint32_t CMulticastProbe::GetLocalIP() const noexcept
{
    Endpoint everyone(INADDR_BROADCAST, 0);
    sockaddr_in local{};
    DWORD size = 0;
    const bool isRouted = WSAIoctl(m_socket.Get(), SIO_ROUTING_INTERFACE_QUERY, &everyone, sizeof everyone, &local,
                                   sizeof local, &size, nullptr, nullptr) == 0;
    return isRouted ? ntohl(local.sin_addr.s_addr) : INADDR_ANY;
}

bool CMulticastProbe::JoinGroup(const Endpoint& local) noexcept
{
    const Endpoint group(kGroup, kPort);
    const SOCKET joined =
        WSAJoinLeaf(m_socket.Get(), group.Get(), sizeof group, nullptr, nullptr, nullptr, nullptr, JL_BOTH);
    if (joined == INVALID_SOCKET)  // as always under Wine
        return SetOption(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, ip_mreq{group.sin_addr, local.sin_addr},
                         "WSAJoinLeaf() failed!");

    // A leaf may be given its own socket back, which must not be closed twice.
    if (joined != m_socket.Get())
        m_joinedSocket = UniqueSocket(joined);
    return true;
}

void CMulticastProbe::SendDetectorRequest() const
{
    SendTo(m_socket, {kGroup, kPort}, MakeCrossSubnetProbe(), "WSASendTo() failed!");
}

// Hardly waits: a reply that is not here yet is read by the next scan.
IiProbe::Pass CMulticastProbe::ReceiveOne(bool isFirstPass, const ReplyNote& note)
{
    if (isFirstPass)
        m_hasTimedOut = false;

    fd_set readable{1, {m_socket.Get()}};
    fd_set failed = readable;
    timeval timeout = kSelectTimeout;
    const int ready = select(0, &readable, nullptr, &failed, &timeout);
    if (ready == SOCKET_ERROR) {
        ReportSocketError(TARSK_LOG_SITE, "Winsock error", "=%d");
    } else if (ready == 0) {
        // Once a scan is enough: a quiet network would otherwise fill the log.
        if (!std::exchange(m_hasTimedOut, true))
            LOG_ERROR("select time out!");
    } else if (const auto datagram = Receive(m_socket, m_buffer)) {
        if (HasCrossSubnetMagic(*datagram) && !note(ParseDeviceInfoCrossSubnet(*datagram)))
            LOG_ERROR("Parse data failed!");
    } else if (const int error = WSAGetLastError(); error == WSAEWOULDBLOCK || error == WSAEMSGSIZE) {
        ReportSocketError(TARSK_LOG_SITE, "recvfrom() failed!", " error=%d ");
        return error == WSAEMSGSIZE ? Pass::GoOn : Pass::Last;
    }
    return Pass::GoOn;
}

}  // namespace

std::unique_ptr<IiProbe> CreateMulticastProbe()
{
    return std::make_unique<CMulticastProbe>();
}

}  // namespace tarsk
