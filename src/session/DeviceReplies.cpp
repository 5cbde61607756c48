#include "session/DeviceReplies.h"

#include <algorithm>
#include <array>

#include "foundation/Text.h"
#include "foundation/domain/Channels.h"
#include "session/LoginData.h"
#include "transport/ReplyText.h"

namespace tarsk {
namespace {

// The early firmware does not know its own release number.
struct OutdatedFirmware {
    std::string_view version;
    std::string_view release;
};

constexpr std::array<OutdatedFirmware, 2> kOutdatedFirmware = {{
    {"version=2.616.QT00.0", "V1.0"},
    {"version=2.616.QTNV.2", "V1.2"},
}};

std::optional<std::string_view> FindOutdatedRelease(std::string_view version) noexcept
{
    for (const OutdatedFirmware& firmware : kOutdatedFirmware) {
        if (version.starts_with(firmware.version))
            return firmware.release;
    }
    return std::nullopt;
}

// Free text is read whole, without its line end: only the reply's size bounds it. A value with a control character
// in it, other than a tab, is noise and not text.
std::optional<std::string_view> ReadLine(std::string_view text, std::string_view key)
{
    constexpr uint8_t kDelete = 0x7F;
    const std::optional<std::string_view> value = ExtractValue(text, key, text.size());
    const bool isText =
        value && std::ranges::none_of(*value, [](uint8_t c) { return (c < ' ' && c != '\t') || c == kDelete; });
    return isText ? value : std::nullopt;
}

uint32_t ReadCount(std::string_view value, uint32_t limit)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(ParseInteger(value), 0, limit));
}

}  // namespace

std::optional<ProductDefinition> ParseProductDefinition(std::string_view text)
{
    const auto channels = ReadLine(text, "Channels=");
    const auto alarmOutputs = ReadLine(text, "AlarmOut=");
    const auto audioInputs = ReadLine(text, "AudioIn=");
    const auto model = ReadLine(text, "DeviceName=");
    if (!channels || !ReadLine(text, "VideoOut=") || !ReadLine(text, "AlarmIn=") || !alarmOutputs || !audioInputs ||
        !model)
        return std::nullopt;

    return ProductDefinition{.channels = ReadCount(*channels, kMaxChannels),
                             .alarmOutputs = ReadCount(*alarmOutputs, kMaxRelays),
                             .audioInputs = ReadCount(*audioInputs, kMaxAudioInputs),
                             .model = std::string(*model)};
}

std::optional<std::string> ParseMachineName(std::string_view text)
{
    return std::optional<std::string>(ReadLine(text, "table.General.MachineName="));
}

bool IsOutdatedFirmware(std::string_view version) noexcept
{
    return FindOutdatedRelease(version).has_value();
}

std::string FormatFirmwareVersion(std::string_view version)
{
    constexpr size_t kNumberStart = std::string_view("version=v").size();

    if (const auto release = FindOutdatedRelease(version))
        return std::string(*release);
    const size_t end = version.find('(');
    if (end <= kNumberStart)
        return {};
    return 'V' + std::string(version.substr(0, end).substr(std::min(kNumberStart, version.size())));
}

uint32_t ParsePtzMask(std::string_view text, uint32_t channels)
{
    uint32_t mask = 0;
    for (uint32_t channel = 0; channel < channels; ++channel) {
        const auto protocol = ReadLine(text, Format("table.Ptz[%u].ProtocolName=", channel));
        if (protocol && *protocol != "NONE")
            mask |= Bit(channel);
    }
    return mask;
}

}  // namespace tarsk
