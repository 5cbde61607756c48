#include "foundation/log/Secrets.h"

#include <gtest/gtest.h>

namespace tarsk {
namespace {

TEST(MaskSecrets, HidesEveryFormOfSecretAndNothingElse)
{
    const std::pair<std::string, std::string> cases[] = {
        {"cmd='a.cgi?sessionId=-1234&b=1' c.cgi?sessionId=77'", "cmd='a.cgi?sessionId=*&b=1' c.cgi?sessionId=*'"},
        {"Cookie: KpWebClientSessionID=1234\r\nHost: a", "Cookie: KpWebClientSessionID=*\r\nHost: a"},
        {"Authorization: Basic YTpi\r\n\r\n", "Authorization: Basic *\r\n\r\n"},
        {R"({"password":"a\"b","session":12,"userName":"u"})", R"({"password":"*","session":*,"userName":"u"})"},
        {R"({ "Password" : "a b" , "session" : "12" })", R"({ "Password" : "*" , "session" : "*" })"},
        {R"(cut short: {"password":"abc\)", R"(cut short: {"password":"*)"},
        {R"({"password":"","session")", R"({"password":"","session")"},
        {"Create search session, search type:Event", "Create search session, search type:Event"},
        {"sessionId", "sessionId"},
    };
    for (auto [text, expected] : cases) {
        text.resize(MaskSecrets(text));
        EXPECT_EQ(text, expected);
    }
}

}  // namespace
}  // namespace tarsk
