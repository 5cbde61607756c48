#include "session/LoginCalls.h"

#include "foundation/Json.h"

namespace tarsk {
namespace {

constexpr int64_t kErrorUnknownUser = 0x10030006;
constexpr int64_t kErrorWrongPassword = 0x10030007;
constexpr int64_t kErrorTooManyUsers = 0x1003000B;

Json::Value Call(const char* method)
{
    Json::Value call;
    call["id"] = 0;
    call["method"] = method;
    return call;
}

Json::Value LoginCall(const std::string& user, const std::string& password)
{
    Json::Value call = Call("global.login");
    call["params"]["clientType"] = "OSTREL-TRQ";
    call["params"]["password"] = password;
    call["params"]["userName"] = user;
    return call;
}

// A text that is no JSON has no members, like any other unexpected reply.
JsonNode ReadReply(std::string_view text)
{
    return ParseJson(text).value_or(JsonNode());
}

ConnectorResult ReadError(const JsonNode& reply)
{
    switch (reply["error"]["code"].AsInt64()) {
    case kErrorUnknownUser:
    case kErrorWrongPassword: return ConnectorResult::WrongCredentials;
    case kErrorTooManyUsers: return ConnectorResult::TooManyUsers;
    default: return ConnectorResult::OtherProtocol;
    }
}

}  // namespace

std::string MakeSessionCall(const CURL& url)
{
    return WriteCompactJson(LoginCall(url.user, ""));
}

std::string MakeLoginCall(const CURL& url, const std::string& passwordHash, uint32_t sessionId)
{
    Json::Value call = LoginCall(url.user, passwordHash);
    call["params"]["QJ"] = url.qj;
    call["params"]["authorityType"] = "OldDigest";
    call["session"] = sessionId;
    return WriteCompactJson(call);
}

std::string MakeLogoutCall(uint32_t sessionId)
{
    Json::Value call = Call("global.logout");
    call["params"] = "";
    call["session"] = sessionId;
    return WriteCompactJson(call);
}

SessionReply ParseSessionReply(std::string_view text)
{
    const JsonNode reply = ReadReply(text);
    if (reply["session"].IsNumber())
        return {ConnectorResult::Ok, static_cast<uint32_t>(reply["session"].AsInt64())};
    return {reply["result"].AsBool() ? ConnectorResult::OtherProtocol : ReadError(reply)};
}

LoginReply ParseLoginReply(std::string_view text)
{
    const JsonNode reply = ReadReply(text);
    if (!reply["result"].AsBool())
        return {ReadError(reply)};
    return {ConnectorResult::Ok, reply["params"]["QJ"].AsBool()};
}

ConnectorResult ParseLogoutReply(std::string_view text)
{
    return ReadReply(text)["result"].AsBool() ? ConnectorResult::Ok : ConnectorResult::OtherProtocol;
}

}  // namespace tarsk
