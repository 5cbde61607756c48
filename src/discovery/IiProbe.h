// One way of asking the network which recorders are there.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "discovery/Datagrams.h"

namespace tarsk {

// Called by the worker's thread alone, but for Close, which its owner serializes.
class IiProbe {
public:
    enum class Pass { GoOn, Last };

    // Says whether the sender of a reply is new.
    using ReplyNote = std::function<bool(const std::optional<DeviceReply>& reply)>;

    virtual ~IiProbe() = default;

    // As the log names the mode.
    virtual const char* ModeName() const noexcept = 0;

    // False, with the failed step reported, when a socket cannot be had; Close then frees those that were opened.
    virtual bool Open() noexcept = 0;
    virtual void Close() noexcept = 0;
    virtual bool IsOpen() const noexcept = 0;

    virtual void SendDetectorRequest() const = 0;

    // Reads at most one datagram, and hands what it makes of it to `note`. A scan's first pass starts it afresh.
    virtual Pass ReceiveOne(bool isFirstPass, const ReplyNote& note) = 0;
};

std::unique_ptr<IiProbe> CreateBroadcastProbe();  // within the subnet
std::unique_ptr<IiProbe> CreateMulticastProbe();  // across subnets

}  // namespace tarsk
