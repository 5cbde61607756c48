// The forms in which a recorder is sent the credentials.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Base64.h"
#include "foundation/domain/Url.h"

namespace tarsk {

std::array<uint8_t, 16> MD5Digest(std::string_view bytes) noexcept;

// The eight letters and digits that stand for the password in the second login call.
std::string MakeLoginHash(std::string_view password);

// The Base64 of "user:password".
std::string MakeBasicCredentials(const CURL& url);

// "Authorization: Basic ...", without a line end.
std::string MakeBasicAuthHeader(const CURL& url);

}  // namespace tarsk
