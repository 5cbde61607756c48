#pragma once

#include <memory>
#include <string>

#include "session/IiAsyncCommand.h"
#include "session/IiStatus.h"

namespace tarsk {

// What the connection worker gives each input and relay.
struct ChannelInit : ProxyConnectorInit {
    std::shared_ptr<IiStatus> status;
    std::shared_ptr<IiAsyncCommand> asyncCommand;
    uint32_t index = 0;  // from 0
    std::wstring name;
};

}  // namespace tarsk
