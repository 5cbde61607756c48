#include "foundation/Text.h"

#include <gtest/gtest.h>

namespace tarsk {
namespace {

TEST(Text, ReadsTheLeadingNumberAndSaturates)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"8080\r", 8080},
        {" +7x", 7},
        {"-12", -12},
        {"", 0},
        {"x1", 0},
        {"4294967297", INT32_MAX},
        {"-99999999999999999999", INT32_MIN},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseInt32(text), expected) << text;
}

TEST(Text, ExtractsOnlyWhatIsClosedAndFits)
{
    EXPECT_EQ(ExtractBetween(";a=123;a=4;", "a=", ";", 3), "123");
    EXPECT_EQ(ExtractBetween("a=1234;", "a=", ";", 3), std::nullopt);
    EXPECT_EQ(ExtractBetween(";a=1", "a=", ";", 3), std::nullopt);
}

TEST(Text, EscapesWhatCouldAlterARequest)
{
    EXPECT_EQ(EscapeQueryValue("a&b=c d\r\n#%"), "a%26b%3Dc%20d%0D%0A%23%25");
    EXPECT_EQ(EscapeQueryValue("J.o-e_@/:"), "J.o-e_@/:");
}

}  // namespace
}  // namespace tarsk
