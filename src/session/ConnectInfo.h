// The JSON replies to "getConnectInfo": the full one of a login, and the short one of a keep-alive.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/domain/Channels.h"
#include "foundation/domain/Url.h"
#include "session/LoginData.h"

namespace tarsk {

// `login` with the addresses, the users, the rights of the URL's user and the time zone. Nothing when it is no JSON.
std::optional<LoginData> WithConnectInfo(LoginData login, std::string_view text, const CURL& url);

struct ChannelTitle {
    std::string title;  // UTF-8
    int32_t brightness = 0;
    int32_t contrast = 0;
};

using ChannelTitles = std::array<ChannelTitle, kMaxChannels>;

// Nothing when the reply lacks the titles or the colours; blank titles when it is no JSON at all.
std::optional<ChannelTitles> GetChannelTitles(std::string_view text);

// The mask of the alarm inputs that a client may switch.
uint32_t ParseControllableAlarmInputs(std::string_view text);

struct KeepAliveReply {
    std::optional<uint32_t> deviceTime;  // seconds since 1970 on the recorder's local clock
    DstRule dstRule;
};

// Nothing unless the text is a JSON object.
std::optional<KeepAliveReply> ParseKeepAlive(std::string_view text);

}  // namespace tarsk
