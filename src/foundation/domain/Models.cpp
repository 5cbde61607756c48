/*
 * Recognises a recorder's series in a model text in two ways: one function compares fixed
 * positions in the first eight characters, the other takes what stands between the dashes.
 */
#include "foundation/domain/Models.h"

#include "foundation/Text.h"

namespace tarsk {

bool IsSupportedModel(std::string_view model, LetterCase letterCase) noexcept
{
    constexpr std::string_view kPrefix = "DVR";
    constexpr size_t kSeriesLength = 4;
    constexpr size_t kHeadLength = 8;

    const std::string_view head = model.substr(0, kHeadLength);
    // Below seven characters the prefix and the series would overlap; "DVRMVNE" is the shortest
    // text that can pass.
    if (head.size() < kPrefix.size() + kSeriesLength)
        return false;

    const auto equals = [letterCase](std::string_view a, std::string_view b) {
        return letterCase == LetterCase::Exact ? a == b : EqualsNoCase(a, b);
    };
    const std::string_view series = head.substr(head.size() - kSeriesLength);
    return equals(head.substr(0, kPrefix.size()), kPrefix) &&
           (equals(series, kMorvaleSeries) || equals(series, kMorvaneSeries));
}

DeviceSeries FindDeviceSeries(std::string_view model) noexcept
{
    // Otherwise "-MVNE-16A" would be cut to "-MVNE", then to "MVNE", and match.
    if (model.starts_with('-'))
        return DeviceSeries::Unknown;

    // "DVR-MVNE-16A" becomes "DVR-MVNE" here and "MVNE" below; a text without a dash is compared
    // whole.
    std::string_view series = model.substr(0, model.rfind('-'));
    if (const size_t dash = series.find('-'); dash != std::string_view::npos)
        series.remove_prefix(dash + 1);

    if (EqualsNoCase(series, kMorvaleSeries))
        return DeviceSeries::Morvale;
    return EqualsNoCase(series, kMorvaneSeries) ? DeviceSeries::Morvane : DeviceSeries::Unknown;
}

}  // namespace tarsk
