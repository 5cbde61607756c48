/*
 * Gives one input to the parsers of session replies, first to those for plain text and then to
 * those for JSON. It aborts if a count or a channel mask exceeds its limit. Where there is no
 * limit to check, the result is dropped and the call need only return.
 */
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/ConnectInfo.h"
#include "session/DeviceReplies.h"
#include "session/LoginCalls.h"

using namespace tarsk;

namespace {

constexpr uint32_t kAllChannels = AllChannels(kMaxChannels);

bool ReadsTextWithinLimits(std::string_view text)
{
    ParseMachineName(text);
    FormatFirmwareVersion(text);
    // Text that does not parse gives the default definition, which must keep the limits as well.
    const auto product = ParseProductDefinition(text).value_or(ProductDefinition());
    return product.channels <= kMaxChannels && product.alarmOutputs <= kMaxRelays &&
           product.audioInputs <= kMaxAudioInputs && ParsePtzMask(text, kMaxChannels) <= kAllChannels;
}

bool ReadsJsonWithinLimits(std::string_view text)
{
    ParseSessionReply(text);
    ParseLoginReply(text);
    ParseLogoutReply(text);
    GetChannelTitles(text);
    ParseControllableAlarmInputs(text);

    // Whatever rule a recorder sends is used on every time after it.
    constexpr DATE kSomeDay = 45352;
    IsBeInDst(ParseKeepAlive(text).value_or(KeepAliveReply()).dstRule, kSomeDay);

    // The input serves as the connect information of an otherwise empty login. If it is refused,
    // the rights of a default LoginData are checked.
    const UserRights rights = WithConnectInfo({}, text, {.user = "admin"}).value_or(LoginData()).rights;
    // Neither mask can be greater than the two joined, so one comparison covers both.
    return (rights.liveChannelMask | rights.replayChannelMask) <= kAllChannels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!ReadsTextWithinLimits(text) || !ReadsJsonWithinLimits(text))
        std::abort();
    return 0;
}
