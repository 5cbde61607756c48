/*
 * Turns the recorder's JSON replies into the data of the session: addresses, users, rights, time
 * settings, channel titles and alarm inputs. The functions keep no state; each parses its text
 * anew and returns a value. A login passes through WithConnectInfo, which fills a copy with the
 * help of the local readers, while a keep-alive reads only the clock and the daylight saving rule.
 * Text that is not JSON is an expected input, and each parser has its own answer to it.
 */
#include "session/ConnectInfo.h"

#include <cstdlib>

#include "foundation/Base64.h"
#include "foundation/Json.h"
#include "foundation/domain/MacAddress.h"

namespace tarsk {
namespace {

// The codes of a user's "AuthorityList". The live and replay codes go on for each further channel.
enum Authority {
    kLiveFirstChannel = 4,
    kReplayFirstChannel = 21,
    kExport = 37,
    kRelay = 55,
    kProtect = 2000,
    kUnprotect = 2001,
    kRestrict = 2002,
    kUnrestrict = 2003,
    kErase = 2004,
};

UserRights ReadRights(const JsonNode& authorityList)
{
    UserRights rights;
    // Any entry at all grants searching, even one whose code is not known here. An empty list
    // grants nothing.
    rights.canSearch = authorityList.Size() > 0;
    for (const JsonNode& element : authorityList.Elements()) {
        const int64_t code = element.AsInt();
        // A code's distance from the first code is the channel's place: 6 is live channel 2 (6 -
        // 4) and 23 is replay channel 2 (23 - 21). The AND limits the mask to the first
        // kMaxChannels channels.
        rights.liveChannelMask |= Bit(code - kLiveFirstChannel) & AllChannels(kMaxChannels);
        rights.replayChannelMask |= Bit(code - kReplayFirstChannel) & AllChannels(kMaxChannels);
        // The flags are only ever added to, so the order of the codes and duplicates do not
        // matter.
        rights.canExport |= code == kExport;
        rights.canSwitchRelays |= code == kRelay;
        rights.canProtect |= code == kProtect;
        rights.canUnprotect |= code == kUnprotect;
        rights.canRestrict |= code == kRestrict;
        rights.canUnrestrict |= code == kUnrestrict;
        rights.canErase |= code == kErase;
    }
    return rights;
}

void ReadUsers(LoginData& login, const JsonNode& users, const CURL& url)
{
    // The index counts each entry of the array, also those skipped for want of a name. After one
    // nameless entry, the first named user has index 1 but place 0 in userNames, so userIndex must
    // not be used on userNames.
    for (uint32_t index = 0; index < users.Size(); ++index) {
        const JsonNode name = users[index]["Name"];
        if (!name.IsString())
            continue;
        login.userNames.push_back(name.AsString());
        // The comparison is exact. If no name matches, the credentials, index and rights stay as
        // the caller passed them in; if several match, the last one counts.
        if (login.userNames.back() == url.user) {
            login.base64UserName = CBase64::Encode(url.user);
            login.base64Password = CBase64::Encode(url.password);
            login.userIndex = index;
            login.rights = ReadRights(users[index]["AuthorityList"]);
        }
    }
}

int32_t ReadTimeOffset(const JsonNode& timezone)
{
    constexpr int32_t kHalfHour = 1800;
    constexpr int32_t kMaxHalfHours = 24;

    const int32_t seconds = timezone.AsInt();
    return seconds % kHalfHour != 0 && std::abs(seconds / kHalfHour) > kMaxHalfHours ? 0 : seconds;
}

DstTransition ReadTransition(const JsonNode& transition)
{
    return {.month = static_cast<uint8_t>(transition["Month"].AsInt()),
            .week = static_cast<int8_t>(transition["Week"].AsInt()),
            .day = static_cast<uint8_t>(transition["Day"].AsInt()),
            .hour = static_cast<uint8_t>(transition["Hour"].AsInt()),
            .minute = static_cast<uint8_t>(transition["Minute"].AsInt())};
}

// Recorders send "True" or "False"; a boolean or a number counts by its value, and any other value enables.
bool ReadDstEnable(const JsonNode& enable)
{
    // The types are tested before the text is read, so that a JSON false or 0 disables and is not
    // taken for some text other than "False".
    if (enable.IsBool())
        return enable.AsBool();
    if (enable.IsNumber())
        return enable.AsInt64() != 0;
    // A missing value does not enable the rule.
    return enable.IsPresent() && enable.AsString() != "False";
}

DstRule ReadDstRule(const JsonNode& dst)
{
    return {.enabled = ReadDstEnable(dst["DSTEnable"]),
            .start = ReadTransition(dst["DSTStart"]),
            .end = ReadTransition(dst["DSTEnd"])};
}

}  // namespace

// Works on its own copy of the login, so when the text cannot be parsed the caller's data is
// unchanged.
std::optional<LoginData> WithConnectInfo(LoginData login, std::string_view text, const CURL& url)
{
    const std::optional<JsonNode> reply = ParseJson(text);
    if (!reply)
        return std::nullopt;

    const JsonNode& info = *reply;
    login.ipAddress = info["network"]["ip"].AsString();
    login.macAddress = FormatMacAddress(info["network"]["mac"].AsString());
    ReadUsers(login, info["user"], url);
    login.timeOffset = ReadTimeOffset(info["timezone"]);
    login.dstRule = ReadDstRule(info["dst"]);
    return login;
}

std::optional<ChannelTitles> GetChannelTitles(std::string_view text)
{
    ChannelTitles channels;
    const std::optional<JsonNode> reply = ParseJson(text);
    if (!reply)
        return channels;

    const JsonNode titles = (*reply)["chtitle"];
    const JsonNode colors = (*reply)["color"];
    if (!titles.IsPresent() || !colors.IsPresent())
        return std::nullopt;
    // The shorter of the two lengths limits the loop. With 4 titles, channels 0 to 3 are filled
    // and the rest stay blank; titles beyond the array are ignored. Each colour is looked up by
    // the index of its title.
    for (size_t i = 0; i < std::min(titles.Size(), channels.size()); ++i)
        channels[i] = {titles[i].AsString(), colors[i]["Brightness"].AsInt(), colors[i]["Contrast"].AsInt()};
    return channels;
}

uint32_t ParseControllableAlarmInputs(std::string_view text)
{
    // Text that is no JSON is replaced by an empty node, so the lookup takes the same path as for
    // a reply without "alarmin".
    return ParseJson(text).value_or(JsonNode())["alarmin"].AsUInt();
}

std::optional<KeepAliveReply> ParseKeepAlive(std::string_view text)
{
    // An error page such as "401 Unauthorized" begins with a JSON value too.
    const JsonNode reply = ParseJson(text).value_or(JsonNode());
    // That page yields the number 401, which is no object, and so is not mistaken for a reply that
    // merely lacks its members.
    if (!reply.IsObject())
        return std::nullopt;

    KeepAliveReply keepAlive{.dstRule = ReadDstRule(reply["dst"])};
    // A result of 0 counts as no time: deviceTime stays unset, while the daylight saving rule is
    // still returned.
    if (const DATE time = ParseDateTime(reply["time"].AsString()); time != 0)
        keepAlive.deviceTime = DateToTimeT(time);
    return keepAlive;
}

}  // namespace tarsk
