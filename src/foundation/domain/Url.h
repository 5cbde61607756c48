#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarsk {

// A device URL: [http|https://][user[:password]@]host[:port][?QJ=1]. A part too long for its field is left empty, and
// so is the host of a URL that cannot be used: one of another scheme, or whose port is no number from 1 to 65535.
struct CURL {
    static constexpr size_t kMaxLength = 399;

    static CURL Parse(std::string_view utf8);

    std::string url;                 // The whole text, password included, cut at kMaxLength.
    std::string urlWithoutPassword;  // The same with the user name alone, for whoever may see or log it.
    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    uint16_t port = 0;  // 0 when none is given and the scheme has no default.
    bool qj = false;
    bool https = false;
    bool hasCredentialsTooLong = false;  // the user name or the password, and so left empty
};

// Any URL text, however malformed or cut, without all that may be a part of its password.
std::string RemoveUrlPassword(std::string_view text);

}  // namespace tarsk
