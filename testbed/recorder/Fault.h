// The two ways in which a test makes the recorder misbehave: a rule, or a connection that it scripts itself.
#pragma once

#include "recorder/Request.h"

#include <chrono>
#include <limits>
#include <optional>

namespace sim {

// How long a wait goes on before it gives up.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(30);
inline constexpr size_t kAlways = std::numeric_limits<size_t>::max();

enum class Action {
    Reply,    // sends `bytes`, header and all (see HttpReply), and closes; the request is not carried out
    Close,    // the others carry it out, and strike once `after` bytes of the real reply or stream have gone
    Reset,    // the client may lose what it had not yet read
    Stall,    // until ClearFaults; then goes on
    Dribble,  // sends the rest in pieces of `piece` bytes, a millisecond apart, until ClearFaults
    Garbage,  // inserts `bytes`, or noise if there are none; then goes on
    Corrupt,  // inverts the next byte; then goes on
};

// For example {.match = "realmonitor", .action = Action::Close, .after = 5000}, or, for the seventh exchange from now
// whatever it is, {.action = Action::Reset, .skip = 6}. Of the rules that want a request, the oldest gets it.
struct Fault {
    std::string match;  // a part of the request's text; empty for any request
    Action action = Action::Reply;
    std::string bytes;
    size_t after = 0;
    size_t skip = 0;   // matching requests that pass first
    size_t times = 1;  // or kAlways
    size_t piece = 1;
};

// A connection on which the recorder sends only what the test says, beginning with the reply header. Send, Close and
// Reset never block: they are carried out in order, once the request has arrived.
class Script {
public:
    virtual ~Script() = default;

    virtual void Send(std::string bytes) = 0;
    virtual void Close() = 0;
    virtual void Reset() = 0;
    virtual std::optional<Request> WaitForRequest(std::chrono::milliseconds timeout = kPatience) = 0;
    virtual bool WaitUntilClosed(std::chrono::milliseconds timeout = kPatience) = 0;
};

}  // namespace sim
