#include "foundation/Digest.h"

// Unlike its successor, MD5() needs no provider and keeps no state for the thread, so it cannot fail.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

namespace tarsk {

std::array<uint8_t, 16> MD5Digest(std::string_view bytes) noexcept
{
    std::array<uint8_t, MD5_DIGEST_LENGTH> digest{};
    MD5(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

std::string MakeLoginHash(std::string_view password)
{
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const auto digest = MD5Digest(password);

    std::string hash;
    for (size_t i = 0; i < digest.size(); i += 2)
        hash += kAlphabet[(digest[i] + digest[i + 1]) % kAlphabet.size()];
    return hash;
}

std::string MakeBasicCredentials(const CURL& url)
{
    return CBase64::Encode(url.user + ':' + url.password);
}

std::string MakeBasicAuthHeader(const CURL& url)
{
    return "Authorization: Basic " + MakeBasicCredentials(url);
}

}  // namespace tarsk
