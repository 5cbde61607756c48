#include "foundation/domain/Url.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "foundation/Text.h"

namespace tarsk {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

constexpr size_t kMaxSchemeLength = 15;
constexpr size_t kMaxUserInfoLength = 127;
constexpr size_t kMaxCredentialLength = 63;
constexpr size_t kMaxHostLength = 255;
constexpr size_t kMaxPortTextLength = 31;

constexpr int64_t kMaxPort = std::numeric_limits<uint16_t>::max();
constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;

constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kQjOption = "?QJ=";

std::string_view IfFits(std::string_view part, size_t maxLength)
{
    return part.size() <= maxLength ? part : std::string_view();
}

std::string_view After(std::string_view text, std::string_view separator)
{
    const size_t position = text.find(separator);
    return position == kNotFound ? std::string_view() : text.substr(position + separator.size());
}

std::string_view LeadingDigits(std::string_view text)
{
    return text.substr(0, text.find_first_not_of("0123456789"));
}

// Only the first colon can end the scheme: a later "://" may lie inside a password.
std::string_view TakeScheme(std::string_view& text)
{
    const std::string_view scheme = text.substr(0, text.find(':'));
    if (!text.substr(scheme.size()).starts_with(kSchemeEnd))
        return {};
    text.remove_prefix(scheme.size() + kSchemeEnd.size());
    return scheme;
}

// A password may hold '@', and so may the path and the query.
std::string_view TakeUserInfo(std::string_view& text)
{
    const size_t firstAt = text.find('@');
    if (firstAt == kNotFound)
        return {};
    const std::string_view userInfo = text.substr(0, text.rfind('@', text.find_first_of("/?", firstAt)));
    text.remove_prefix(userInfo.size() + 1);
    return userInfo;
}

void SetCredentials(CURL& url, std::string_view userInfo)
{
    url.user = IfFits(userInfo.substr(0, userInfo.find(':')), kMaxCredentialLength);
    url.password = IfFits(After(userInfo, ":"), kMaxCredentialLength);
}

// `address` is the text that begins with `host`.
void SetHost(CURL& url, std::string_view host, std::string_view address)
{
    host = IfFits(host, kMaxHostLength);
    if (host.ends_with('/'))
        host.remove_suffix(1);

    // No name holds these characters; with an '@' still to come, this is the tail of a password.
    const bool isPasswordTail = Contains(address, "@") && host.find_first_of("/?@") != kNotFound;
    if (!isPasswordTail)
        url.host = host;
}

// A port is a number from 1 to 65535 that ends where the path or the query begins; an empty one is the default.
std::optional<uint16_t> ReadPort(std::string_view portText)
{
    portText = portText.substr(0, portText.find_first_of("/?"));
    if (portText.empty())
        return 0;
    if (portText.size() > kMaxPortTextLength || portText != LeadingDigits(portText))
        return std::nullopt;
    const int64_t port = ParseInteger(portText);
    if (port < 1 || port > kMaxPort)
        return std::nullopt;
    return static_cast<uint16_t>(port);
}

void SetAddress(CURL& url, std::string_view address)
{
    const size_t colon = address.find(':');
    const std::string_view portText = colon == kNotFound ? std::string_view() : address.substr(colon + 1);
    url.qj = After(colon == kNotFound ? address : portText, kQjOption).starts_with('1');

    const std::optional<uint16_t> port = ReadPort(portText);
    if (!port)
        return;
    SetHost(url, address.substr(0, colon == kNotFound ? address.find(kQjOption) : colon), address);
    url.host.resize(std::min(url.host.size(), url.host.find_first_of("/?")));  // a path or a query ends it too

    if (*port != 0)
        url.port = *port;
    else if (url.https)
        url.port = kHttpsPort;
    else if (EqualsNoCase(url.scheme, "http"))
        url.port = kHttpPort;
}

bool StartsWithPort(std::string_view text)
{
    const std::string_view port = text.substr(0, text.find_first_of("/?"));
    return !port.empty() && port == LeadingDigits(port) && ParseInteger(port) <= kMaxPort;
}

}  // namespace

CURL CURL::Parse(std::string_view utf8)
{
    // The parts come from the whole text: a cut could hide the '@' that ends the password.
    const std::string_view text = utf8.substr(0, utf8.find('\0'));
    std::string_view rest = text;

    CURL parsed;
    parsed.url = text.substr(0, kMaxLength);
    const std::string_view scheme = TakeScheme(rest);
    parsed.scheme = scheme.empty() ? std::string_view("http") : IfFits(scheme, kMaxSchemeLength);
    parsed.https = EqualsNoCase(parsed.scheme, "https");

    if (parsed.scheme == "file") {
        SetHost(parsed, rest, rest);
        parsed.urlWithoutPassword = RemoveUrlPassword(text);
        return parsed;
    }

    const std::string_view beforeUserInfo = text.substr(0, text.size() - rest.size());
    const std::string_view userInfo = TakeUserInfo(rest);
    const bool hasUserInfo = beforeUserInfo.size() + rest.size() < text.size();
    SetCredentials(parsed, IfFits(userInfo, kMaxUserInfoLength));
    parsed.hasCredentialsTooLong = parsed.user.size() + parsed.password.size() + 1 < userInfo.size();
    if (parsed.https || EqualsNoCase(parsed.scheme, "http"))
        SetAddress(parsed, rest);

    // Without a host, the rest may still hold a part of the password.
    if (parsed.host.empty()) {
        parsed.urlWithoutPassword = RemoveUrlPassword(text);
        return parsed;
    }
    std::string withoutPassword(beforeUserInfo);
    if (hasUserInfo) {
        withoutPassword += userInfo.substr(0, userInfo.find(':'));
        withoutPassword += '@';
    }
    withoutPassword += rest;
    parsed.urlWithoutPassword = withoutPassword.substr(0, kMaxLength);
    return parsed;
}

std::string RemoveUrlPassword(std::string_view text)
{
    text = text.substr(0, CURL::kMaxLength);
    std::string_view rest = text;
    TakeScheme(rest);
    const size_t colon = text.find(':', text.size() - rest.size());
    if (colon == kNotFound)
        return std::string(text);

    std::string safe(text.substr(0, colon));
    if (text.size() == CURL::kMaxLength)
        return safe;  // Possibly cut, and then the password may reach to the end.

    const std::string_view tail = text.substr(colon);
    if (const size_t lastAt = tail.rfind('@'); lastAt != kNotFound)
        safe += tail.substr(lastAt);
    else if (StartsWithPort(tail.substr(1)))
        safe += tail;
    return safe;
}

}  // namespace tarsk
