#include "discovery/Datagrams.h"

#include <algorithm>
#include <array>

#include "foundation/Json.h"
#include "foundation/LittleEndian.h"
#include "foundation/Text.h"
#include "foundation/domain/MacAddress.h"
#include "foundation/domain/Models.h"

namespace tarsk {
namespace {

constexpr uint8_t kHeaderSize = 32;

// Within the subnet: a header, in a reply followed by a body, the MAC address and lines of text.
constexpr uint8_t kProbeCommand = 0xA3;
constexpr uint8_t kProbeVersion = 1;
constexpr uint8_t kReplyCommand = 0xB3;
constexpr uint8_t kFamilyIpv4 = 2;
constexpr uint32_t kBodySize = 92;

constexpr size_t kMacLengthAt = 2;
constexpr size_t kBodySizeAt = 4;
constexpr size_t kFamilyAt = 16;
constexpr size_t kLinesLengthAt = 20;
constexpr size_t kAddressAt = 56;
constexpr size_t kHttpPortAt = 94;
constexpr size_t kMacAt = kHeaderSize + kBodySize;

constexpr int kMacLength = 17;
constexpr int kMaxMacFieldLength = 39;
constexpr size_t kMaxModelLength = 127;

// Across subnets: a header that begins with its own size, and JSON.
constexpr std::string_view kMagic = "KPIP";
constexpr size_t kMagicAt = 4;
constexpr std::array<size_t, 2> kJsonLengthsAt = {16, 24};

// Recorders expect this very layout, which none of JsonCpp's writers has.
constexpr std::string_view kSearchCall = R"({ "method" : "KPDiscover.search", "params" : { "mac" : "" } })"
                                         "\n";

using Ipv4Address = std::array<uint8_t, 4>;

std::string_view AsText(std::span<const uint8_t> bytes) noexcept
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Text that runs up to the end of a full buffer may have been cut there.
bool MayBeCut(std::span<const uint8_t> datagram) noexcept
{
    return datagram.size() >= kDatagramBufferSize && datagram.back() != 0;
}

// Up to its terminator or any other control character, with which a sender could forge lines of the log.
std::string Printable(std::string_view text)
{
    return {text.begin(), std::ranges::find_if(text, [](uint8_t c) { return c < ' '; })};
}

std::string FormatAddress(const Ipv4Address& address)
{
    return Format("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}

// Only in the one spelling that every reader of a URL takes for the same address.
bool IsAddress(std::string_view text)
{
    Ipv4Address address{};
    std::string_view rest = text;
    for (uint8_t& number : address) {
        number = static_cast<uint8_t>(ParseInteger(rest));
        rest.remove_prefix(rest.find('.') + 1);
    }
    return FormatAddress(address) == text;
}

}  // namespace

std::string DeviceReply::Url() const
{
    return Format("http://%s:%u", ipAddress.c_str(), httpPort);
}

std::string DeviceReply::Description() const
{
    const size_t dash = model.rfind('-');
    return dash == std::string::npos ? std::string() : model.substr(0, dash);
}

std::string MakeWithinSubnetProbe()
{
    std::array<uint8_t, kHeaderSize> probe{kProbeCommand, kProbeVersion};
    probe[kFamilyAt] = kFamilyIpv4;
    return std::string(AsText(probe));
}

std::string MakeCrossSubnetProbe()
{
    std::array<uint8_t, kHeaderSize> header{kHeaderSize};
    std::ranges::copy(kMagic, &header[kMagicAt]);
    for (const size_t offset : kJsonLengthsAt)
        header[offset] = uint8_t{kSearchCall.size()};
    return std::string(AsText(header)).append(kSearchCall);
}

bool HasCrossSubnetMagic(std::span<const uint8_t> datagram) noexcept
{
    return datagram.size() >= kMagicAt && AsText(datagram.subspan(kMagicAt)).starts_with(kMagic);
}

std::optional<DeviceReply> ParseDeviceInfoWithinSubnet(std::span<const uint8_t> datagram)
{
    // Its lengths tell a whole reply from a cut one, also one that fills the buffer.
    if (datagram.size() < kMacAt || datagram[0] != kReplyCommand || Load<uint32_t>(datagram, kBodySizeAt) != kBodySize)
        return std::nullopt;

    const auto macLength = Load<int8_t>(datagram, kMacLengthAt);
    if (macLength < 0 || datagram.size() != kMacAt + macLength + Load<uint16_t>(datagram, kLinesLengthAt))
        return std::nullopt;

    const std::string_view lines = AsText(datagram.subspan(kMacAt + macLength));
    const auto name = ExtractBetween(lines, "Name:", "\r\n", lines.size());  // whole, as long as it is
    const auto model = ExtractBetween(lines, "Device:", "\r\n", kMaxModelLength);
    if (!name || !model || !IsSupportedModel(Printable(*model), LetterCase::Ignored))
        return std::nullopt;

    DeviceReply reply;
    if (datagram[kFamilyAt] == kFamilyIpv4)
        reply.ipAddress = FormatAddress(Load<Ipv4Address>(datagram, kAddressAt));
    if (macLength >= kMacLength && macLength <= kMaxMacFieldLength)
        reply.macAddress = FormatMacAddress(Printable(AsText(datagram.subspan(kMacAt, kMacLength))));
    reply.httpPort = Load<uint16_t>(datagram, kHttpPortAt);
    reply.name = Printable(*name);
    reply.model = Printable(*model);
    return reply;
}

std::optional<DeviceReply> ParseDeviceInfoCrossSubnet(std::span<const uint8_t> datagram)
{
    if (!HasCrossSubnetMagic(datagram) || MayBeCut(datagram))
        return std::nullopt;
    const auto jsonAt = Load<uint32_t>(datagram, 0);
    if (jsonAt >= datagram.size())
        return std::nullopt;

    const std::string_view text = AsText(datagram.subspan(jsonAt));
    const JsonNode json = ParseJson(text.substr(0, text.find('\0'))).value_or(JsonNode());
    if (json["method"].IsPresent() && !EqualsNoCase(json["method"].AsString(), "client.notifyDevInfo"))
        return std::nullopt;

    const JsonNode device = json["params"]["deviceInfo"];
    DeviceReply reply{.ipAddress = device["IPv4Address"]["IPAddress"].AsString(),
                      .macAddress = FormatMacAddress(Printable(json["mac"].AsString())),
                      .httpPort = device["HttpPort"].AsUInt(),
                      .name = Printable(device["MachineName"].AsString()),
                      .model = Printable(device["DeviceType"].AsString())};
    if (device["DeviceType"].IsPresent() && !IsSupportedModel(reply.model, LetterCase::Ignored))
        return std::nullopt;

    // Any member may be missing, but JSON with neither kind of address describes no device.
    if (reply.ipAddress.empty() ? reply.macAddress.empty() : !IsAddress(reply.ipAddress))
        return std::nullopt;
    return reply;
}

}  // namespace tarsk
