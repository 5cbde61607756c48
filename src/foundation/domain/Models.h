// The recorders that the plug-in serves. A model text reads "DVR-MVNE-16A".
#pragma once

#include <array>
#include <string_view>

namespace tarsk {

inline constexpr std::string_view kMorvaleSeries = "MVLE";
inline constexpr std::string_view kMorvaneSeries = "MVNE";

inline constexpr std::array<std::string_view, 8> kModelNames = {
    "DVR-MVLE-04A", "DVR-MVLE-08A", "DVR-MVLE-16A", "DVR-MVLE-16B",
    "DVR-MVNE-04A", "DVR-MVNE-08A", "DVR-MVNE-16A", "DVR-MVNE-16B",
};

// The values are those of the host's DeviceTypeEnum.
enum class DeviceSeries { Unknown = 0, Morvale = 1540, Morvane = 1541 };

enum class LetterCase { Exact, Ignored };

// Whether the text begins with "DVR" and its first eight characters end in a series text.
bool IsSupportedModel(std::string_view model, LetterCase letterCase) noexcept;

// The series named between the first and the last '-', in any case.
DeviceSeries FindDeviceSeries(std::string_view model) noexcept;

}  // namespace tarsk
