// The JSON calls that open and close a session, and their replies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/domain/ConnectorState.h"
#include "foundation/domain/Url.h"

namespace tarsk {

// The first step of a login asks for a session id; the second proves the password for that session.
std::string MakeSessionCall(const CURL& url);
std::string MakeLoginCall(const CURL& url, const std::string& passwordHash, uint32_t sessionId);
std::string MakeLogoutCall(uint32_t sessionId);

struct SessionReply {
    ConnectorResult result = ConnectorResult::OtherProtocol;
    uint32_t sessionId = 0;
};

struct LoginReply {
    ConnectorResult result = ConnectorResult::OtherProtocol;
    bool hasQjFlag = false;
};

SessionReply ParseSessionReply(std::string_view text);
LoginReply ParseLoginReply(std::string_view text);
ConnectorResult ParseLogoutReply(std::string_view text);

}  // namespace tarsk
