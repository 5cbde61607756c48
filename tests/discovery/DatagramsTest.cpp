/*
 * Checks the probes that discovery sends and what its two parsers accept, one for replies within
 * the subnet and one for replies across subnets. Sample replies come from builders; the tests
 * alter them and pass them through Within, Cross or CrossWith. A parser answers with a DeviceReply
 * or with nothing, and the tests separate what refuses a whole reply from what only leaves a field
 * empty.
 */
#include "discovery/Datagrams.h"

#include <gtest/gtest.h>

#include <vector>

#include "discovery/Replies.h"

namespace tarsk::test {
namespace {

using namespace std::string_literals;

const DeviceReply kQuay{"192.0.2.77", "02-00-5e-10-00-01", 8080, "Quay", "DVR-MVNE-16A"};

// Each from a block of its exact size, so that the sanitizer sees a read past the end.
std::optional<DeviceReply> Within(const std::string& datagram)
{
    return ParseDeviceInfoWithinSubnet(std::vector<uint8_t>(datagram.begin(), datagram.end()));
}

std::optional<DeviceReply> Cross(const std::string& datagram)
{
    return ParseDeviceInfoCrossSubnet(std::vector<uint8_t>(datagram.begin(), datagram.end()));
}

// Puts the given members into an otherwise good reply, whose MAC address is 02:01.
std::optional<DeviceReply> CrossWith(const std::string& deviceInfo)
{
    return Cross(CrossSubnetReply(R"({"mac":"02:01","params":{"deviceInfo":{)" + deviceInfo + "}}}"));
}

// Overwrites in place, so the length of the datagram stays as it was.
std::string Patched(std::string datagram, size_t offset, const std::string& bytes)
{
    return datagram.replace(offset, bytes.size(), bytes);
}

TEST(Datagrams, ProbesAreWhatRecordersExpect)
{
    EXPECT_EQ(MakeWithinSubnetProbe(), "\xA3\x01" + std::string(14, 0) + "\x02" + std::string(15, 0));
    // The s suffix keeps the zero bytes, at the first of which a plain literal would end. The
    // header has 32 bytes, 0x20, and the text 62, 0x3E, which makes the 94 below.
    EXPECT_EQ(MakeCrossSubnetProbe(), "\x20\0\0\0KPIP\0\0\0\0\0\0\0\0\x3E\0\0\0\0\0\0\0\x3E\0\0\0\0\0\0\0"
                                      "{ \"method\" : \"KPDiscover.search\", \"params\" : { \"mac\" : \"\" } }\n"s);
    EXPECT_EQ(MakeCrossSubnetProbe().size(), 94U);
}

TEST(Datagrams, BothRepliesDescribeTheRecorder)
{
    EXPECT_EQ(Within(WithinSubnetReply()), kQuay);
    EXPECT_EQ(Cross(CrossSubnetReply()), kQuay);
    EXPECT_EQ(Cross(CrossSubnetReply() + "\0junk"s), kQuay);
    // The header tells its own length: with 0x24, or 36, the four bytes inserted after the usual
    // 32 are skipped.
    EXPECT_EQ(Cross(Patched(CrossSubnetReply(), 0, "\x24").insert(32, "more")), kQuay);

    EXPECT_EQ(kQuay.Url(), "http://192.0.2.77:8080");
    EXPECT_EQ(kQuay.Description(), "DVR-MVNE");
    EXPECT_EQ(CrossWith(R"("DeviceType":"dvr mvle")").value().Description(), "");
}

TEST(Datagrams, WhatAReplyLeavesOutIsEmpty)
{
    EXPECT_EQ(Within(Patched(WithinSubnetReply(), 16, "\x17")).value().ipAddress, "");
    // Of the MAC text, 39 characters give the first 17, while 16 and 40 give none; the reply is
    // still accepted.
    for (const auto& [length, used] : {std::pair{0, 0}, {16, 0}, {39, 17}, {40, 0}})
        EXPECT_EQ(Within(WithinSubnetReply(std::string(length, 'a'))).value().macAddress, std::string(used, 'a'));

    for (const char* members : {"", R"("HttpPort":-1)", R"("HttpPort":"80","MachineName":[],"IPv4Address":7)"})
        EXPECT_EQ(CrossWith(members), (DeviceReply{"", "02-01", 0, "", ""})) << members;
}

TEST(Datagrams, IgnoresFaultyAndForeignRepliesWithinTheSubnet)
{
    const std::string good = WithinSubnetReply();
    const std::string lines = "Name:Quay\r\nDevice:DVR-MVNE-16A\r\n";
    const auto withLines = [](const std::string& text) { return WithinSubnetReply("", text); };
    EXPECT_TRUE(Within(withLines("Device:dvr-mvle\r\nName:" + std::string(31, 'n') + "\r\n")));
    EXPECT_TRUE(Within(withLines(lines + std::string(kDatagramBufferSize - 124 - lines.size(), 'x'))))
        << "a whole reply that fills the buffer";

    // In the row marked -1, that length and size - 123 add up to size - 124, the same as the right
    // lengths, so a check of the sum alone would pass it. A name of 32 characters is refused here,
    // while 31 are taken above.
    for (const std::string& datagram : {
             MakeWithinSubnetProbe(),
             good + "x",
             Patched(good, 0, "\xB4"),
             Patched(good, 5, "\x01"),
             Patched(Patched(good, 2, "\xFF"), 20, {static_cast<char>(good.size() - 123)}),  // -1, and it adds up
             withLines("Name:Quay\r\nDevice:DVR-OTHR-16A\r\n"),
             withLines("Name:Quay\r\nDevice:DVR-MVNE-16A"),
             withLines("Device:DVR-MVNE-16A\r\n"),
             withLines("Name:" + std::string(32, 'n') + "\r\nDevice:DVR-MVNE-16A\r\n"),
             withLines("Name:Quay\r\nDevice:DVR-MVNE" + std::string(120, 'x') + "\r\n"),
         })
        EXPECT_FALSE(Within(datagram)) << testing::PrintToString(datagram);
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(Within(good.substr(0, size))) << size;
}

TEST(Datagrams, IgnoresFaultyAndForeignRepliesAcrossSubnets)
{
    const std::string good = CrossSubnetReply();
    // JSON allows the spaces after its text. What counts in that row is the size: a reply that
    // fills the buffer may have lost its end.
    for (const std::string& datagram : {
             MakeCrossSubnetProbe(),
             Patched(good, 4, "kpip"),
             Patched(good, 0, "\0\x04"s),
             Patched(good, 0, "\xFF\xFF\xFF\xFF"),
             good + std::string(kDatagramBufferSize - good.size(), ' '),
             CrossSubnetReply(R"({"method":"client.other","mac":"02:01"})"),
             CrossSubnetReply(R"({"method":7,"mac":"02:01"})"),
             CrossSubnetReply(R"({"mac":{},"params":[1]})"),
             CrossSubnetReply("{}"),
             CrossSubnetReply("7"),
             CrossSubnetReply(std::string(400, '[') + std::string(400, ']')),
         })
        EXPECT_FALSE(Cross(datagram)) << testing::PrintToString(datagram);
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(Cross(good.substr(0, size))) << size;

    EXPECT_FALSE(CrossWith(R"("DeviceType":"NVR-MVNE-16A")"));
    // A device type of the wrong kind refuses the reply, whereas a missing one, or a port of the
    // wrong kind, is let through.
    EXPECT_FALSE(CrossWith(R"("DeviceType":7)"));
}

TEST(Datagrams, NoTextCanRedirectTheUrlOrForgeALogLine)
{
    // The address becomes the host in Url, so only four plain decimal numbers pass. Other forms
    // can be read in more than one way: 010 as 8, or 10.1 as 10.0.0.1. The JSON escape for a zero
    // byte would hide the rest from code that stops there.
    for (const std::string address :
         {"10.0.0.1@evil.example", "10.0.0.1.evil.example", "10.0.0.1:81/", "10.0.0.1?QJ=1", "10.0.0.1\\u0000x",
          "evil.example", "010.0.0.1", "0x7f.0.0.1", "266.0.0.1", "10.1", "2130706433", " 10.0.0.1", "10.0.0.-1"})
        EXPECT_FALSE(CrossWith(R"("IPv4Address":{"IPAddress":")" + address + "\"}")) << address;

    // Text ends at its first control character: the line feed here, the escape character in the
    // name below.
    EXPECT_EQ(Cross(CrossSubnetReply(R"({"mac":"02:01\n[Error]"})")).value().macAddress, "02-01");
    EXPECT_EQ(Within(WithinSubnetReply("02:01\n[Error] and so on")).value().macAddress, "02-01");
    EXPECT_EQ(CrossWith(R"("MachineName":"Café\u001b[2J")").value().name, "Café");
}

}  // namespace
}  // namespace tarsk::test
