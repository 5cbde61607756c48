/*
 * Splits a URL into its parts and strips the password from URL text. CURL::Parse takes pieces off
 * the front of one shrinking view, so the order is fixed: scheme, then user info, then address.
 * RemoveUrlPassword looks for the password by itself in the raw text, so it does not depend on a
 * successful parse.
 */
#include "foundation/Url.h"

#include <algorithm>
#include <limits>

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

// An overlong part is dropped whole, since a shortened host or password would be a different one.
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
    // The last '@' before the next '/' or '?' ends the user info. In "u:p@ss@host/a@b" the first
    // '@' is at 3 and the '/' at 11; searching back from 11 finds the '@' at 6, which gives
    // "u:p@ss".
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
    // With "u:p@a/b@host" the user info ends before the '/', which leaves "a/b@host"; the host
    // then stays unset.
    if (!isPasswordTail)
        url.host = host;
}

void SetAddress(CURL& url, std::string_view address)
{
    const size_t colon = address.find(':');
    const std::string_view portText = IfFits(After(address, ":"), kMaxPortTextLength);
    // With a colon, the option is sought behind it: "host:8080?QJ=1" has the port text
    // "8080?QJ=1", which yields both the port and the flag.
    url.qj = After(colon == kNotFound ? address : portText, kQjOption).starts_with('1');

    const int64_t port = ParseInteger(LeadingDigits(portText));
    // A port above 65535 rejects the address, so the host stays unset too.
    if (port > kMaxPort)
        return;
    SetHost(url, address.substr(0, colon == kNotFound ? address.find(kQjOption) : colon), address);

    // Port 0 counts as none given; a scheme other than http or https then leaves the port as it
    // was.
    if (port != 0)
        url.port = static_cast<uint16_t>(port);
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
    std::string_view rest = utf8.substr(0, utf8.find('\0'));

    CURL parsed;
    parsed.url = rest.substr(0, kMaxLength);
    parsed.scheme = IfFits(TakeScheme(rest), kMaxSchemeLength);
    if (parsed.scheme.empty())
        parsed.scheme = "http";
    parsed.https = EqualsNoCase(parsed.scheme, "https");

    if (parsed.scheme == "file") {
        // For a file the whole rest stands as the host, so the colon of a drive letter does not
        // start a port.
        SetHost(parsed, rest, rest);
    } else {
        // TakeUserInfo shortens the rest even when IfFits then drops the credentials, so the
        // address behind them is still read.
        SetCredentials(parsed, IfFits(TakeUserInfo(rest), kMaxUserInfoLength));
        SetAddress(parsed, rest);
    }
    return parsed;
}

std::string CURL::WithoutPassword() const
{
    return RemoveUrlPassword(url);
}

std::string RemoveUrlPassword(std::string_view text)
{
    text = text.substr(0, CURL::kMaxLength);
    std::string_view rest = text;
    TakeScheme(rest);
    // The search starts behind the scheme, whose own colon would otherwise be found first.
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
