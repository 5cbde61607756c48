#include <gmock/gmock.h>

#include "foundation/Text.h"
#include "session/ConnectInfo.h"
#include "session/DeviceReplies.h"
#include "session/LoginCalls.h"

namespace tarsk {
namespace {

using enum ConnectorResult;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::Optional;

LoginData ReadAsEve(const std::string& json)
{
    return WithConnectInfo({}, json, CURL::Parse("eve:pw@recorder")).value();
}

TEST(LoginCalls, AreWrittenByteForByte)
{
    const CURL url = CURL::Parse(R"(http://e"ve:pw@recorder?QJ=1)");
    EXPECT_EQ(
        MakeSessionCall(url),
        R"({"id":0,"method":"global.login","params":{"clientType":"OSTREL-TRQ","password":"","userName":"e\"ve"}})"
        "\n");
    EXPECT_EQ(MakeLoginCall(url, "abcd1234", 4000000000),
              R"({"id":0,"method":"global.login","params":{"QJ":true,"authorityType":"OldDigest",)"
              R"("clientType":"OSTREL-TRQ","password":"abcd1234","userName":"e\"ve"},"session":4000000000})"
              "\n");
    EXPECT_EQ(MakeLogoutCall(7), R"({"id":0,"method":"global.logout","params":"","session":7})"
                                 "\n");
}

TEST(LoginCalls, RepliesGiveTheirResult)
{
    const struct {
        const char* reply;
        ConnectorResult asFirstStep, asSecondStep;
    } cases[] = {
        {R"({"session":5,"result":false,"error":{"code":1}})", Ok, OtherProtocol},
        {R"({"result":true,"error":{"code":268632070}})", OtherProtocol, Ok},
        {R"({"error":{"code":268632070}})", WrongCredentials, WrongCredentials},
        {R"({"error":{"code":268632071}})", WrongCredentials, WrongCredentials},
        {R"({"error":{"code":268632075}})", TooManyUsers, TooManyUsers},
        {R"({"session":"5","result":"true","error":7})", OtherProtocol, OtherProtocol},
        {R"({"session":5,"result":true)", OtherProtocol, OtherProtocol},
    };
    for (const auto& [reply, asFirstStep, asSecondStep] : cases) {
        EXPECT_EQ(ParseSessionReply(reply).result, asFirstStep) << reply;
        EXPECT_EQ(ParseLoginReply(reply).result, asSecondStep) << reply;
    }
    EXPECT_EQ(ParseSessionReply(R"({"session":4000000000})").sessionId, 4000000000);
}

TEST(DeviceReplies, ProductDefinitionHasBoundedCountsAndIsNeverTakenInPart)
{
    const std::string text =
        "Channels=64\r\nVideoOut=1\r\nAlarmIn=4\r\nAlarmOut=-1\r\nAudioIn=99999999999\r\nDeviceName=DVR-MVLE-04A\r\n";
    EXPECT_THAT(ParseProductDefinition(text), Optional(FieldsAre(kMaxChannels, 0, kMaxAudioInputs, "DVR-MVLE-04A")));

    for (size_t length = 0; length < text.size(); ++length)
        EXPECT_FALSE(ParseProductDefinition(text.substr(0, length))) << length;
    EXPECT_FALSE(ParseProductDefinition(std::string(text).erase(text.find("AlarmIn"), 1)));
    EXPECT_FALSE(ParseProductDefinition(std::string(text).insert(text.find("MVLE"), "\r\x03"))) << "noise in a value";
}

TEST(DeviceReplies, FirmwareVersionHasItsDisplayForm)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"version=2.616.QT00.0.R (2013)", "V1.0", true},
        {"version=2.616.QTNV.2", "V1.2", true},
        {"version=v1.3 (build 7)", "V1.3 ", false},
        {"version=v1.4", "V1.4", false},
        {"version=v(1)", "", false},
        {"Error", "V", false},
    };
    for (const auto& [version, display, isOutdated] : cases) {
        EXPECT_EQ(FormatFirmwareVersion(version), display);
        EXPECT_EQ(IsOutdatedFirmware(version), isOutdated) << version;
    }
}

TEST(DeviceReplies, OnlyChannelsWithAProtocolHavePtz)
{
    EXPECT_EQ(ParsePtzMask("table.Ptz[0].ProtocolName=NONE\r\ntable.Ptz[1].ProtocolName=DOME1\r\n"
                           "table.Ptz[4].ProtocolName=DOME1\r\ntable.Ptz[3].ProtocolName=NO",
                           4),
              0b10);
}

TEST(ConnectInfo, RightsAreThoseOfTheUrlsUserAlone)
{
    const LoginData login = ReadAsEve(R"({"user":[{"Name":"Eve","AuthorityList":[5,55,2001]}, 7,
        {"Name":"eve","AuthorityList":[3,4,19,20,22,36,37,2000,2003,-2147483648,"55"]},
        {"Name":"zoe","AuthorityList":[6,2002,2004]}]})");
    EXPECT_THAT(login.userNames, ElementsAre("Eve", "eve", "zoe"));
    EXPECT_EQ(login.userIndex, 2);
    EXPECT_EQ(login.base64UserName + ' ' + login.base64Password, "ZXZl cHc=");
    EXPECT_THAT(login.rights, FieldsAre(0x8001, 0x8002, true, true, false, false, true, false, false, true, false));

    EXPECT_THAT(ReadAsEve(R"({"user":[{"Name":"eve","AuthorityList":[55,2001,2002,2004]}]})").rights,
                FieldsAre(0, 0, true, false, false, true, false, true, true, false, true));
    EXPECT_FALSE(ReadAsEve(R"({"user":[{"Name":"eve","AuthorityList":[]}]})").rights.canSearch);
}

TEST(ConnectInfo, AnOddTimeZoneCountsOnlyWithinHalfADay)
{
    for (const auto& [sent, taken] : {std::pair(20700, 20700), {46800, 46800}, {45001, 0}, {-45001, 0}})
        EXPECT_EQ(ReadAsEve(Format(R"({"timezone":%d})", sent)).timeOffset, taken);
}

TEST(ConnectInfo, TitlesNeedTheirColoursAndEndWithTheLastChannel)
{
    const auto titles = GetChannelTitles(R"({"color":[{"Brightness":5,"Contrast":6}],
        "chtitle":["Gate","Yard",2,3,4,5,6,7,8,9,10,11,12,13,14,"Last","Beyond"]})");
    ASSERT_TRUE(titles);
    EXPECT_THAT(titles->at(0), FieldsAre("Gate", 5, 6));
    EXPECT_THAT(titles->at(1), FieldsAre("Yard", 0, 0));
    EXPECT_EQ(titles->back().title, "Last");

    EXPECT_FALSE(GetChannelTitles(R"({"chtitle":[]})"));
    EXPECT_FALSE(GetChannelTitles(R"({"color":[]})"));
}

TEST(ConnectInfo, KeepAliveCarriesTheClockAndTheDstRule)
{
    const auto reply = ParseKeepAlive(R"({"time":"2024-03-01 10:00:00","dst":{"DSTEnable":"false",
        "DSTStart":{"Month":3,"Week":-1,"Day":6,"Hour":2,"Minute":30},"DSTEnd":{"Month":10}}})");
    EXPECT_THAT(reply, Optional(FieldsAre(
                           1709287200, FieldsAre(true, FieldsAre(0, 3, -1, 6, 2, 30), FieldsAre(0, 10, 0, 0, 0, 0)))));

    for (const char* text : {"{}", R"({"time":"soon","dst":{"DSTEnable":"False"}})"}) {
        EXPECT_FALSE(ParseKeepAlive(text).value().deviceTime) << text;
        EXPECT_FALSE(ParseKeepAlive(text).value().dstRule.enabled) << text;
    }
    EXPECT_FALSE(ParseKeepAlive("401 Unauthorized"));
}

TEST(ConnectInfo, DstIsEnabledByAnyValueButFalse)
{
    for (const auto& [enable, isEnabled] : {std::pair<const char*, bool>{R"("True")", true},
                                            {R"("true")", true},
                                            {"true", true},
                                            {"1", true},
                                            {R"("False")", false},
                                            {"false", false},
                                            {"0", false},
                                            {"null", false}}) {
        const std::string reply = Format(R"({"dst":{"DSTEnable":%s}})", enable);
        EXPECT_EQ(ParseKeepAlive(reply).value().dstRule.enabled, isEnabled) << enable;
        EXPECT_EQ(ReadAsEve(reply).dstRule.enabled, isEnabled) << enable;
    }
}

}  // namespace
}  // namespace tarsk
