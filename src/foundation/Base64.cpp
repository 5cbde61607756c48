#include "foundation/Base64.h"

#include <cstdint>

namespace tarsk {

std::string CBase64::Encode(std::string_view bytes)
{
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr size_t kGroupBytes = 3;
    constexpr size_t kGroupDigits = 4;
    constexpr size_t kDigitBits = 6;

    std::string text;
    for (size_t position = 0; position < bytes.size(); position += kGroupBytes) {
        const std::string_view group = bytes.substr(position, kGroupBytes);
        uint32_t bits = 0;
        for (size_t i = 0; i < kGroupBytes; ++i)
            bits = bits << 8 | (i < group.size() ? static_cast<uint8_t>(group[i]) : 0);
        for (size_t i = 0; i < kGroupDigits; ++i) {
            const size_t digit = (bits >> (kGroupDigits - 1 - i) * kDigitBits) % kAlphabet.size();
            text += i <= group.size() ? kAlphabet[digit] : '=';
        }
    }
    return text;
}

}  // namespace tarsk
