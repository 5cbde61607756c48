// Replies of a recorder "Quay" at 192.0.2.77:8080, for tests to alter.
#pragma once

#include <string>

namespace tarsk::test {

// A fixed part of 124 bytes comes first, then the MAC text and the property lines. Both lengths
// follow the arguments, so a test may pass other texts and still get a consistent reply.
inline std::string WithinSubnetReply(const std::string& mac = "02:00:5e:10:00:01",
                                     const std::string& lines = "Name:Quay\r\nDevice:DVR-MVNE-16A\r\n")
{
    std::string reply(124, 0);
    reply[0] = '\xB3';
    reply[2] = static_cast<char>(mac.size());
    reply[4] = 92;
    reply[16] = 2;
    // Low byte first: the 32 bytes of the default lines give 0x20, 0x00.
    reply.replace(20, 2, {static_cast<char>(lines.size()), static_cast<char>(lines.size() >> 8)});
    // A list, since a literal would stop at the zero.
    reply.replace(56, 4, {'\xC0', 0, 2, 77});
    // 0x1F90 is 8080, low byte first.
    reply.replace(94, 2, "\x90\x1F");
    return reply + mac + lines;
}

inline std::string CrossSubnetReply(const std::string& json = R"({"method":"CLIENT.notifyDevInfo",
    "mac":"02:00:5e:10:00:01","params":{"deviceInfo":{"DeviceType":"DVR-MVNE-16A","MachineName":"Quay",
    "HttpPort":8080,"IPv4Address":{"IPAddress":"192.0.2.77"}}}})")
{
    // The explicit 8 keeps the zeros that would otherwise end the literal. The JSON starts at byte
    // 32.
    return std::string("\x20\0\0\0KPIP", 8) + std::string(24, 0) + json;
}

}  // namespace tarsk::test
