/*
 * Pins down how CURL::Parse takes a URL apart and what it and RemoveUrlPassword leave visible of
 * the credentials. Most tests pass a table to ExpectParts, which has Parts flatten the parsed
 * fields into one string, so that a case fails as a whole and shows all its fields. A part that is
 * missing, too long or not acceptable shows up as an empty field.
 */
#include "foundation/domain/Url.h"

#include <gtest/gtest.h>

#include "foundation/Text.h"

namespace tarsk {
namespace {

// scheme|user|password|host|port, then the flags that are set.
std::string Parts(const std::string& text)
{
    const CURL url = CURL::Parse(text);
    // Each flag brings its own leading blank, so a URL without flags ends in the port.
    return Format("%s|%s|%s|%s|%d%s%s%s", url.scheme.c_str(), url.user.c_str(), url.password.c_str(), url.host.c_str(),
                  url.port, url.https ? " tls" : "", url.qj ? " qj" : "", url.hasCredentialsTooLong ? " long" : "");
}

using Cases = std::initializer_list<std::pair<std::string, std::string>>;

void ExpectParts(Cases cases)
{
    for (const auto& [text, parts] : cases)
        EXPECT_EQ(Parts(text), parts) << text;
}

TEST(Url, SplitsIntoParts)
{
    // A missing scheme counts as http, and the scheme keeps its case although HTTPS still selects
    // TLS and port 443. Schemes other than these two get port 0.
    ExpectParts({
        {"http://ann:pw@10.0.0.1", "http|ann|pw|10.0.0.1|80"},
        {"https://dvr:8443?QJ=1", "https|||dvr|8443 tls qj"},
        {"HTTPS://dvr/", "HTTPS|||dvr|443 tls"},
        {"ann@dvr:81/a/path", "http|ann||dvr|81"},
        {"http://ann:pw@10.0.0.1/index.html", "http|ann|pw|10.0.0.1|80"},
        {"dvr?x=1", "http|||dvr|80"},
        {"dvr:8080/" + std::string(40, 'p') + "?QJ=1", "http|||dvr|8080 qj"},
        {"dvr:/", "http|||dvr|80"},
        {"dvr/?QJ=1", "http|||dvr|80 qj"},
        {"dvr?QJ=2", "http|||dvr|80"},
        {"rtsp://dvr", "rtsp||||0"},
        {"ftp://ann:pw@dvr:21", "ftp|ann|pw||0"},
        {std::string(10'000, 's') + "://dvr", "||||0"},
        {"file://C:/clips/", "file|||C:/clips|0"},
        {"FILE://dvr:81", "FILE||||0"},
        {"", "http||||80"},
    });
}

TEST(Url, KeepsSeparatorsInsideThePassword)
{
    // The first @ ends the search for slashes within the password: "a/b?c" stays whole, while in
    // "a@b@dvr:81/x@y" the @ behind the host's slash belongs to the path.
    ExpectParts({
        {"http://ann:a:b@dvr", "http|ann|a:b|dvr|80"},
        {"http://ann:a@b@c@dvr:81", "http|ann|a@b@c|dvr|81"},
        {"http://ann:a/b?c@dvr", "http|ann|a/b?c|dvr|80"},
        {"http://ann:a@b@dvr:81/x@y", "http|ann|a@b|dvr|81"},
        {"ann:a://b@dvr", "http|ann|a://b|dvr|80"},
    });
}

TEST(Url, LeavesEmptyWhatDoesNotFit)
{
    // 63 characters are the most that a user name or password may have. One more empties that
    // field alone and sets the flag, whereas an overlong host is dropped without it.
    const std::string longest(63, 'x');
    ExpectParts({
        {longest + ":" + longest + "@dvr", "http|" + longest + "|" + longest + "|dvr|80"},
        {longest + "x:pw@dvr", "http||pw|dvr|80 long"},
        {"ann:" + longest + "x@dvr", "http|ann||dvr|80 long"},
        {std::string(256, 'h'), "http||||80"},
    });
}

TEST(Url, APortThatIsNoNumberFromOneTo65535IsBadlyFormatted)
{
    // The last two would pass a lenient conversion such as strtol, which skips blanks and takes a
    // sign. An empty host is the mark of a bad port.
    for (const char* text : {"ann:pw@dvr:65536", "dvr:0", "dvr:-81", "dvr:81x/", "dvr:eighty", "dvr:+81", "dvr: 81"}) {
        const CURL url = CURL::Parse(text);
        EXPECT_EQ(url.host, "") << text;
    }
    EXPECT_EQ(CURL::Parse("dvr:65535").port, 65535);
}

TEST(Url, NeverTakesThePasswordForTheHost)
{
    const std::string overlong = "http://ann:a@" + std::string(500, 's') + "@dvr";
    // In the second case "b" stands where a host would, but may as well be part of a password
    // "a@b/c", so the host stays empty.
    ExpectParts({
        {overlong, "http|||dvr|80 long"},
        {"http://ann:a@b/c@dvr", "http|ann|a||80"},
        {"file://ann:pw@dvr", "file||||0"},
    });
    // The stored text is cut to 399 characters, here the 13 up to the first @ and 386 of the 500
    // that follow. The host is found all the same, so it cannot come from the cut text.
    EXPECT_EQ(CURL::Parse(overlong).url, overlong.substr(0, 399));
    EXPECT_EQ(CURL::Parse(overlong).urlWithoutPassword, "http://ann@dvr");
}

TEST(Url, KeepsTheUserNameButNotThePasswordForWhoeverMaySeeIt)
{
    // Only the password and its colon go. The @ stays even when no user name precedes it.
    for (const auto& [text, shown] : Cases{
             {"https://ann:pw@dvr:8443/a?QJ=1", "https://ann@dvr:8443/a?QJ=1"},
             {"http://ann:a@b@dvr:81/x@y", "http://ann@dvr:81/x@y"},
             {"ann:a://b@dvr", "ann@dvr"},
             {"http://:pw@dvr", "http://@dvr"},
             {"http://ann@dvr", "http://ann@dvr"},
             {"http://dvr:81", "http://dvr:81"},
             {"http://ann:" + std::string(500, 'p') + "@dvr", "http://ann@dvr"},
             {"file://ann:pw@dvr", "file://ann@dvr"},
         })
        EXPECT_EQ(CURL::Parse(text).urlWithoutPassword, shown) << text;
}

TEST(Url, HidesThePasswordFromLogs)
{
    // Without an @ the text may be a URL that was cut off within its password, so what follows the
    // colon goes too; 12345678 is too large for a port.
    for (const auto& [text, logged] : Cases{
             {"https://ann:pw@dvr:8443?QJ=1", "https://ann@dvr:8443?QJ=1"},
             {"ann:a://b@c/d@dvr", "ann@dvr"},
             {"http://ann:passw", "http://ann"},
             {"http://ann:12345678", "http://ann"},
             {"http://ann@dvr:81/", "http://ann@dvr:81/"},
             {"http://dvr", "http://dvr"},
         })
        EXPECT_EQ(RemoveUrlPassword(text), logged);
}

}  // namespace
}  // namespace tarsk
