/*
 * Converts counted strings between UTF-16 and a narrow encoding with one API call each, into a
 * buffer sized for the worst case and then shrunk to the length written.
 */
#include "foundation/WideText.h"

#include "foundation/Win32.h"

namespace tarsk {
namespace {

std::wstring ToWide(UINT codePage, std::string_view text)
{
    std::wstring wide(text.size(), L'\0');  // no encoding needs more units than bytes
    const int size = static_cast<int>(text.size());
    // A failed call returns 0, as it does for empty input, so both give an empty string.
    wide.resize(MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), size));
    return wide;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text)
{
    return ToWide(CP_UTF8, text);
}

std::wstring AnsiToWide(std::string_view text)
{
    return ToWide(CP_ACP, text);
}

std::string WideToUtf8(std::wstring_view text)
{
    // A unit outside a surrogate pair takes up to 3 bytes; a pair takes 4 bytes for its two units.
    constexpr size_t kMostBytesPerUnit = 3;
    std::string narrow(text.size() * kMostBytesPerUnit, '\0');
    narrow.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                                      static_cast<int>(narrow.size()), nullptr, nullptr));
    return narrow;
}

}  // namespace tarsk
