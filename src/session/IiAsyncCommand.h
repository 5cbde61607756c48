#pragma once

#include <memory>
#include <string>

#include "session/IiConnector.h"

namespace tarsk {

// Sends CGI write commands in order on its own thread. A command is dropped unless the device is connected.
class IiAsyncCommand : public CRefCounted {
public:
    virtual void PostCommand(std::string path) = 0;

    // For a command that the recorder takes long to carry out.
    virtual void PostSlowCommand(std::string path) = 0;
};

std::shared_ptr<IiAsyncCommand> CreateAsyncCommand(const ProxyConnectorInit& init);

}  // namespace tarsk
