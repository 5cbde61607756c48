/*
 * Converts between plain C++ values and what COM calls take, with times held as UTC in a DATE and
 * exchanged as text.
 */
#include "client/Calls.h"

#include <cstdio>
#include <stdexcept>

namespace client {

com::Bstr ToBstr(std::string_view utf8)
{
    return com::Bstr(tarsk::Utf8ToWide(utf8));
}

ComPtr<ITime64> MakeTime(DATE utc)
{
    auto time = Create<ITime64>(CLSID_HostTime64);
    com::Check(time->put_UTC(utc));
    return time;
}

DATE ParseTime(const std::string& text)
{
    SYSTEMTIME time{};
    std::sscanf(text.c_str(), "%4hu-%2hu-%2huT%2hu:%2hu:%2hu", &time.wYear, &time.wMonth, &time.wDay, &time.wHour,
                &time.wMinute, &time.wSecond);
    DATE utc = 0;
    // sscanf is lax, so the time is formatted back and compared: 2024-3-1T10:00:00Z reads well but
    // formats as 2024-03-01T10:00:00Z, and is refused. The same test catches a missing Z, trailing
    // text and fields that were not read.
    if (!SystemTimeToVariantTime(&time, &utc) || FormatTime(utc) != text)
        throw std::invalid_argument("A time reads like 2024-03-01T10:00:00Z.");
    return utc;
}

std::string FormatTime(DATE utc)
{
    SYSTEMTIME time{};
    VariantTimeToSystemTime(utc, &time);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond);
    return text;
}

}  // namespace client
