#include "recorder/Discovery.h"

#include "recorder/Json.h"
#include "recorder/Wire.h"

#include <ws2tcpip.h>

namespace sim {
namespace {

constexpr uint16_t kSubnetPort = 5050, kCrossSubnetPort = 37810;
constexpr auto kGroup = "239.255.255.251";
constexpr size_t kHeaderSize = 32, kUdpHeaderSize = 8;

void Put(std::string& datagram, size_t offset, uint32_t value, size_t width)
{
    datagram.replace(offset, width, LittleEndian(value, width));
}

bool IsSubnetProbe(std::string_view datagram)
{
    std::string probe(kHeaderSize, 0);
    Put(probe, 0, 0x01A3, 2);
    Put(probe, 16, 2, 1);
    return datagram == probe;
}

std::string SubnetReply(const Settings& settings, uint16_t httpPort)
{
    constexpr size_t kBodySize = 92;
    const auto text = "Name:" + settings.name + "\r\nDevice:" + settings.model + "\r\n";
    std::string reply(kHeaderSize + kBodySize, 0);
    Put(reply, 0, 0xB3, 1);
    Put(reply, 2, settings.mac.size(), 1);
    Put(reply, 4, kBodySize, 4);
    Put(reply, 16, 2, 1);  // an IPv4 address follows
    Put(reply, 20, text.size(), 2);
    Put(reply, 56, inet_addr(settings.address.c_str()), 4);
    Put(reply, 94, httpPort, 2);
    return reply + settings.mac + text;
}

std::string CrossSubnetDatagram(const std::string& json)
{
    const auto length = LittleEndian(json.size(), 4) + LittleEndian(0, 4);
    return LittleEndian(kHeaderSize, 4) + "KPIP" + std::string(8, 0) + length + length + json;
}

bool IsCrossSubnetProbe(std::string_view datagram)
{
    const std::string json(datagram.substr(std::min(kHeaderSize, datagram.size())));
    return datagram == CrossSubnetDatagram(json) && JsonObject(json)["method"] == "KPDiscover.search";
}

std::string CrossSubnetReply(const Settings& settings, uint16_t httpPort)
{
    Json::Value reply;
    reply["method"] = "client.notifyDevInfo";
    reply["mac"] = settings.mac;
    auto& device = reply["params"]["deviceInfo"];
    device["DeviceType"] = settings.model;
    device["MachineName"] = settings.name;
    device["IPv4Address"]["IPAddress"] = settings.address;
    device["HttpPort"] = httpPort;
    return CrossSubnetDatagram(JsonText(reply));
}

}  // namespace

Discovery::Discovery(const Model& model, uint16_t httpPort) : m_model(model), m_httpPort(httpPort)
{
    m_ear.Bind("0.0.0.0", 0);
    m_ear.SetOption(IPPROTO_IP, IP_ADD_MEMBERSHIP, ip_mreq{.imr_multiaddr = Endpoint(kGroup, 0).sin_addr});
    m_ear.Watch(m_signal, FD_READ);
    m_mouth.SetOption(SOL_SOCKET, SO_BROADCAST, TRUE);
    m_thread = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

Discovery::~Discovery()
{
    m_thread.request_stop();
    m_signal.Set();
}

void Discovery::Run(const std::stop_token& stop) const
{
    while (!stop.stop_requested()) {
        char packet[2048];
        sockaddr_in sender{};
        int senderSize = sizeof sender;
        const int size =
            recvfrom(m_ear.Get(), packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (size > 0)
            Answer({packet, static_cast<size_t>(size)}, sender);
        else if (WSAGetLastError() != WSAEMSGSIZE)
            WaitForSingleObject(m_signal.Get(), INFINITE);
    }
}

// The packet begins with its IP and UDP headers.
void Discovery::Answer(std::string_view packet, sockaddr_in sender) const
{
    packet.remove_prefix(static_cast<size_t>(packet[0] & 0x0F) * 4);
    if (packet.size() < kUdpHeaderSize)
        return;
    const auto portAt = [&](size_t at) { return MAKEWORD(packet[at + 1], packet[at]); };
    const auto datagram = packet.substr(kUdpHeaderSize);
    const auto settings = m_model.Current();
    const auto sendTo = [&](const sockaddr_in& to, const std::string& reply) {
        sendto(m_mouth.Get(), reply.data(), static_cast<int>(reply.size()), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    };
    sender.sin_port = htons(portAt(0));
    if (portAt(2) == kSubnetPort && IsSubnetProbe(datagram))
        sendTo(Endpoint("255.255.255.255", kSubnetPort), SubnetReply(*settings, m_httpPort));
    else if (portAt(2) == kCrossSubnetPort && IsCrossSubnetProbe(datagram))
        sendTo(sender, CrossSubnetReply(*settings, m_httpPort));
}

}  // namespace sim
