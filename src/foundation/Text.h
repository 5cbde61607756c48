// Narrow text, without regard to any locale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#ifdef __clang__
#define TARSK_PRINTF(format_index) __attribute__((format(printf, format_index, (format_index) + 1)))
#else
#define TARSK_PRINTF(format_index) __attribute__((format(gnu_printf, format_index, (format_index) + 1)))
#endif

namespace tarsk {

std::string Format(const char* format, ...) TARSK_PRINTF(1);

// Compares ASCII letters without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

// The text without the spaces, tabs and line ends at either end.
std::string_view Trim(std::string_view text) noexcept;

inline bool Contains(std::string_view text, std::string_view part) noexcept
{
    return text.find(part) != std::string_view::npos;
}

// The decimal number at the start of the text, after blanks and a sign; 0 without digits. Saturates.
int64_t ParseInteger(std::string_view text) noexcept;
int32_t ParseInt32(std::string_view text) noexcept;

// The text between the first `startKey` and the next `endKey`; nothing when it is longer than `maxLength`.
std::optional<std::string_view> ExtractBetween(std::string_view text, std::string_view startKey,
                                               std::string_view endKey, size_t maxLength) noexcept;

// Writes each control character as \xHH, so that a value from outside cannot end or split a log line.
std::string EscapeControls(std::string_view text);

// Percent-encodes what could end or split a value in a request's query; every other byte stays as it is.
std::string EscapeQueryValue(std::string_view value);

}  // namespace tarsk
