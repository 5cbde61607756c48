#include "foundation/Json.h"

#include <gtest/gtest.h>

namespace tarsk {
namespace {

TEST(Json, ReadsNestedValuesThatOutliveTheirRoot)
{
    const JsonNode users = ParseJson(R"({"user":[{"Name":"ann","On":true},7]} trailing)").value()["user"];
    EXPECT_EQ(users[0]["Name"].AsString(), "ann");
    EXPECT_TRUE(users[0]["On"].AsBool());
    ASSERT_EQ(users.Elements().size(), 2U);
    EXPECT_EQ(users.Elements()[1].AsInt(), 7);
}

TEST(Json, ReadsAnyOtherShapeAsAbsent)
{
    for (const char* text : {"null", "1", "true", R"("1")", "[]", R"({"b":1})", R"({"a":null})"}) {
        const JsonNode root = ParseJson(text).value();
        EXPECT_FALSE(root["a"].IsPresent() || root[0].IsPresent() || root["a"][3]["b"].IsPresent()) << text;
        EXPECT_EQ(root.Size(), 0U) << text;
    }
    const JsonNode values = ParseJson(R"(["1",1,true,{}])").value();
    EXPECT_EQ(values[0].AsInt(), 0);
    EXPECT_EQ(values[1].AsString(), "");
    EXPECT_FALSE(values[1].AsBool());
    EXPECT_EQ(values[2].AsInt(), 0);
    EXPECT_EQ(values[3].AsString(), "");
}

TEST(Json, ReadsANumberOutOfRangeAsZero)
{
    const struct {
        const char* text;
        int32_t asInt;
        uint32_t asUInt;
        int64_t asInt64;
    } cases[] = {
        {"-1", -1, 0, -1},
        {"2.9", 2, 2, 2},
        {"4294967295", 0, 4'294'967'295, 4'294'967'295},
        {"9223372036854775808", 0, 0, 0},
        {"-1e300", 0, 0, 0},
    };
    for (const auto& [text, asInt, asUInt, asInt64] : cases) {
        const JsonNode number = ParseJson(text).value();
        EXPECT_EQ(std::tuple(number.AsInt(), number.AsUInt(), number.AsInt64()), std::tuple(asInt, asUInt, asInt64));
    }
}

TEST(Json, RefusesBrokenAndEndlesslyNestedText)
{
    for (const std::string& text : {std::string(), std::string("Error"), std::string(R"({"a":)"),
                                    std::string(100'000, '[') + std::string(100'000, ']')})
        EXPECT_FALSE(ParseJson(text)) << text.substr(0, 10);
}

TEST(Json, WritesCompactlyInByteOrder)
{
    Json::Value call;
    call["params"]["name"] = "J\xC3\xB6\"rg\n";
    call["params"]["QJ"] = false;
    call["id"] = 10;
    EXPECT_EQ(WriteCompactJson(call), "{\"id\":10,\"params\":{\"QJ\":false,\"name\":\"J\xC3\xB6\\\"rg\\n\"}}\n");
}

}  // namespace
}  // namespace tarsk
