#pragma once

#include <algorithm>
#include <cstdlib>

#include "discovery/Datagrams.h"
#include "foundation/domain/Url.h"

namespace tarsk {

// Whatever was received, the URL leads to the reported address alone, and no text can break a line.
inline void CheckDeviceReply(const std::optional<DeviceReply>& reply)
{
    if (!reply)
        return;

    const CURL url = CURL::Parse(reply->Url());
    const bool leadsElsewhere = (!url.host.empty() && url.host != reply->ipAddress) || !url.user.empty() || url.qj ||
                                reply->ipAddress.find_first_not_of("0123456789.") != std::string::npos;
    const std::string texts = reply->macAddress + reply->name + reply->Description();
    if (leadsElsewhere || std::ranges::any_of(texts, [](uint8_t c) { return c < ' '; }))
        std::abort();
}

}  // namespace tarsk
