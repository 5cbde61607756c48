// Within the subnet: a broadcast to port 5050, whose replies come to that port.
#include "discovery/UdpProbe.h"
#include "foundation/log/Log.h"

namespace tarsk {
namespace {

constexpr uint16_t kPort = 5050;

class CBroadcastProbe final : public CUdpProbe {
public:
    CBroadcastProbe() noexcept : CUdpProbe("within subnet") {}

    bool Open() noexcept override;
    void SendDetectorRequest() const override;
    Pass ReceiveOne(bool isFirstPass, const ReplyNote& note) override;

private:
    UniqueSocket& m_sender = m_sockets[0];
    UniqueSocket& m_receiver = m_sockets[1];
};

bool CBroadcastProbe::Open() noexcept
{
    m_sender = OpenUdpSocket("socket() failed!");
    if (!m_sender || !SetOption(m_sender, SOL_SOCKET, SO_BROADCAST, TRUE, "setsockopt() set broadcast send failed!") ||
        !Bind(m_sender, {INADDR_ANY, 0}, "bind() failed!"))
        return false;

    m_receiver = OpenUdpSocket("socket() failed!");
    if (!m_receiver || !SetNonBlocking(m_receiver, "ioctlsocket() set non-blocking failed!") ||
        !Bind(m_receiver, {INADDR_ANY, kPort}, "Recv socket bind() failed!"))
        return false;

    LOG_DEBUG("Recv socket bind() success");
    return true;
}

void CBroadcastProbe::SendDetectorRequest() const
{
    SendTo(m_sender, {INADDR_BROADCAST, kPort}, MakeWithinSubnetProbe(), "sendto broadcast failed!");
}

// The socket does not block, so a scan ends with the failure that says that nothing more is waiting.
IiProbe::Pass CBroadcastProbe::ReceiveOne(bool /*isFirstPass*/, const ReplyNote& note)
{
    if (const auto datagram = Receive(m_receiver, m_buffer)) {
        note(ParseDeviceInfoWithinSubnet(*datagram));
        return Pass::GoOn;
    }
    const bool wasTooLong = WSAGetLastError() == WSAEMSGSIZE;  // replies may be waiting behind it
    ReportSocketError(TARSK_LOG_SITE, "recvfrom() failed!", " Winsock error=%d");
    return wasTooLong ? Pass::GoOn : Pass::Last;
}

}  // namespace

std::unique_ptr<IiProbe> CreateBroadcastProbe()
{
    return std::make_unique<CBroadcastProbe>();
}

}  // namespace tarsk
