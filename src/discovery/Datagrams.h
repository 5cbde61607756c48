// The datagrams of the two discovery protocols. Anyone on the network can send a reply, so none is trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarsk {

inline constexpr size_t kDatagramBufferSize = 1024;

// What a recorder says of itself. A text that it leaves out is empty, and none holds a control character.
struct DeviceReply {
    bool operator==(const DeviceReply&) const = default;

    std::string Url() const;
    std::string Description() const;  // the model without its last part

    std::string ipAddress;  // four decimal numbers and their dots, and nothing else: it becomes the URL's host
    std::string macAddress;
    uint32_t httpPort = 0;
    std::string name;
    std::string model;
};

std::string MakeWithinSubnetProbe();
std::string MakeCrossSubnetProbe();

// Whether the datagram is of the cross-subnet protocol, as its probe is too.
bool HasCrossSubnetMagic(std::span<const uint8_t> datagram) noexcept;

// Nothing for a datagram that is no reply, is malformed, or comes from a model that the plug-in does not serve.
std::optional<DeviceReply> ParseDeviceInfoWithinSubnet(std::span<const uint8_t> datagram);
std::optional<DeviceReply> ParseDeviceInfoCrossSubnet(std::span<const uint8_t> datagram);

}  // namespace tarsk
