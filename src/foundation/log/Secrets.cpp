#include "foundation/log/Secrets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "foundation/Text.h"

namespace tarsk {
namespace {

// A word that begins with one of these names a secret: "sessionId", "KpWebClientSessionID" and "session" alike.
constexpr std::array<std::string_view, 3> kSecretNames = {"password", "session", "authorization"};

struct Range {
    size_t begin;
    size_t end;
};

size_t Skip(std::string_view text, size_t position, std::string_view characters)
{
    return std::min(text.find_first_not_of(characters, position), text.size());
}

size_t SkipTo(std::string_view text, size_t position, std::string_view characters)
{
    return std::min(text.find_first_of(characters, position), text.size());
}

Range JsonValue(std::string_view text, size_t position)
{
    if (!text.substr(position).starts_with('"'))
        return {position, SkipTo(text, position, ",}] \t\r\n")};

    size_t end = position + 1;
    while (end < text.size() && text[end] != '"')
        end += text[end] == '\\' ? 2 : 1;
    return {position + 1, std::min(end, text.size())};
}

// The value that a name ending at `position` introduces; empty in running text.
Range ValueAfterName(std::string_view text, size_t position)
{
    if (EqualsNoCase(text.substr(position, 2), "id"))
        position += 2;

    const std::string_view rest = text.substr(position);
    if (rest.starts_with('='))
        return {position + 1, SkipTo(text, position, "&;'\" \t\r\n")};
    if (constexpr std::string_view kScheme = ": Basic "; rest.starts_with(kScheme))
        return {position + kScheme.size(), SkipTo(text, position, "\r\n")};
    if (rest.starts_with('"')) {
        const size_t colon = Skip(text, position + 1, " \t\r\n");
        if (text.substr(colon).starts_with(':'))
            return JsonValue(text, Skip(text, colon + 1, " \t\r\n"));
    }
    return {position, position};
}

Range SecretAt(std::string_view text, size_t position)
{
    for (const std::string_view name : kSecretNames) {
        const bool mayMatch = (text[position] | 0x20) == name.front();
        if (mayMatch && EqualsNoCase(text.substr(position, name.size()), name))
            return ValueAfterName(text, position + name.size());
    }
    return {position, position};
}

// The first secret at or after `position`, or an empty range at the end.
Range NextSecret(std::string_view text, size_t position)
{
    constexpr auto kFirstLetters = [] {
        std::array<bool, 256> letters{};
        for (const std::string_view name : kSecretNames)
            letters[static_cast<uint8_t>(name.front())] = true;
        return letters;
    }();
    for (; position < text.size(); ++position) {
        if (!kFirstLetters[static_cast<uint8_t>(text[position] | 0x20)])
            continue;
        if (const Range secret = SecretAt(text, position); secret.begin != secret.end)
            return secret;
    }
    return {text.size(), text.size()};
}

}  // namespace

size_t MaskSecrets(std::span<char> text) noexcept
{
    const std::string_view view(text.data(), text.size());
    size_t written = 0;
    for (size_t read = 0; read < text.size();) {
        const Range secret = NextSecret(view, read);
        if (written != read)
            std::memmove(text.data() + written, text.data() + read, secret.begin - read);
        written += secret.begin - read;
        if (secret.begin == text.size())
            break;
        text[written++] = '*';
        read = secret.end;
    }
    return written;
}

}  // namespace tarsk
