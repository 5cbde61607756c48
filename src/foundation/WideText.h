// Conversions between wide text and the two narrow encodings in use.
#pragma once

#include <string>
#include <string_view>

namespace tarsk {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// From the system's ANSI code page.
std::wstring AnsiToWide(std::string_view text);

}  // namespace tarsk
