#include "foundation/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace tarsk {

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);

    std::string text(std::max(length, 0), '\0');
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

std::string_view Trim(std::string_view text) noexcept
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t start = text.find_first_not_of(kBlanks);
    return start == std::string_view::npos ? std::string_view()
                                           : text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

int64_t ParseInteger(std::string_view text) noexcept
{
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    if (text.starts_with('+'))
        text.remove_prefix(1);

    int64_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range)
        return text.starts_with('-') ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return value;
}

int32_t ParseInt32(std::string_view text) noexcept
{
    using Limits = std::numeric_limits<int32_t>;
    return static_cast<int32_t>(std::clamp<int64_t>(ParseInteger(text), Limits::min(), Limits::max()));
}

std::optional<std::string_view> ExtractBetween(std::string_view text, std::string_view startKey,
                                               std::string_view endKey, size_t maxLength) noexcept
{
    const size_t start = text.find(startKey);
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start + startKey.size());

    const size_t length = text.find(endKey);
    if (length == std::string_view::npos || length > maxLength)
        return std::nullopt;
    return text.substr(0, length);
}

std::string EscapeControls(std::string_view text)
{
    constexpr unsigned char kDelete = 0x7F;
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == kDelete)
            escaped += Format("\\x%02X", byte);
        else
            escaped += c;
    }
    return escaped;
}

std::string EscapeQueryValue(std::string_view value)
{
    constexpr std::string_view kSyntax = "#%&+;=?";
    std::string escaped;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F || kSyntax.find(c) != std::string_view::npos)
            escaped += Format("%%%02X", byte);
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace tarsk
