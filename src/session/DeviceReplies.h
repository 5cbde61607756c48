// The text replies in which a recorder describes itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarsk {

// The counts are cut to what the plug-in can serve. Texts are whole, without the carriage return that ends their line.
struct ProductDefinition {
    uint32_t channels = 0;
    uint32_t alarmOutputs = 0;
    uint32_t audioInputs = 0;
    std::string model;
};

// Nothing when a line is missing or unfinished.
std::optional<ProductDefinition> ParseProductDefinition(std::string_view text);
std::optional<std::string> ParseMachineName(std::string_view text);

// Whether the version text is that of firmware 1.0 or 1.2.
bool IsOutdatedFirmware(std::string_view version) noexcept;

// "V1.3" for "version=v1.3(build 7)"; empty when a parenthesis comes before any number could.
std::string FormatFirmwareVersion(std::string_view version);

// The mask of the channels whose camera has a PTZ protocol.
uint32_t ParsePtzMask(std::string_view text, uint32_t channels);

}  // namespace tarsk
