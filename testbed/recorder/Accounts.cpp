#include "recorder/Accounts.h"

#include "recorder/Recorder.h"

#include <openssl/evp.h>

#include <algorithm>

namespace sim {
namespace {

enum ErrorCode {
    kUnknownUser = 0x10030006,
    kWrongPassword = 0x10030007,
    kTooManyUsers = 0x1003000B,
    kDigestNeeded = 0x10030100,
    kInvalidSession = 0x10030101,
};

Json::Value Failure(ErrorCode code)
{
    Json::Value reply;
    reply["result"] = false;
    reply["error"]["code"] = code;
    return reply;
}

Json::Value Success()
{
    Json::Value reply;
    reply["result"] = true;
    return reply;
}

uint32_t SessionOf(const Json::Value& call)
{
    return call["session"].isInt64() ? static_cast<uint32_t>(call["session"].asInt64()) : 0;
}

}  // namespace

std::string LoginDigest(std::string_view password)
{
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char md5[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(password.data(), password.size(), md5, &size, EVP_md5(), nullptr);
    std::string digest;
    for (unsigned at = 0; at < size; at += 2)
        digest += kAlphabet[(md5[at] + md5[at + 1]) % kAlphabet.size()];
    return digest;
}

std::string Base64(std::string_view bytes)
{
    std::string text(EVP_ENCODE_LENGTH(bytes.size()), 0);
    text.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())));
    return text;
}

bool Accounts::Answer(Exchange& exchange, const Settings& settings)
{
    const auto& request = exchange.GetRequest();
    const bool login = request.path == "RPC2_Login";
    if (!login && request.path != "RPC2")
        return false;
    const auto call = JsonObject(request.body);
    auto reply = login ? LogIn(call, settings) : SessionCall(call, request.Header("Cookie"));
    reply["id"] = call["id"];
    exchange.Reply(JsonText(reply));
    return true;
}

bool Accounts::Admits(const Exchange& exchange, const Settings& settings)
{
    const auto& request = exchange.GetRequest();
    const auto user = std::ranges::find(settings.users, request.Header("Authorization"), [](const User& each) {
        return "Basic " + Base64(each.name + ':' + each.password);
    });
    if (user == settings.users.end())
        return false;

    const std::lock_guard lock(m_mutex);
    if (m_expired.contains(user->name))
        return false;
    if (request.path.ends_with("&keepalive"))
        return std::ranges::any_of(m_sessions, [&](const auto& session) { return session.second == user->name; });
    if (request.Parameter("action") == "getStream" || exchange.Asks("fastFileFind", "findFile"))
        return m_sessions.contains(static_cast<uint32_t>(request.Number("sessionId")));
    return true;
}

std::vector<uint32_t> Accounts::Sessions()
{
    const std::lock_guard lock(m_mutex);
    std::vector<uint32_t> ids;
    for (const auto& [id, user] : m_sessions)
        ids.push_back(id);
    return ids;
}

void Accounts::Forget(bool endSessions)
{
    const std::lock_guard lock(m_mutex);
    m_challenged.clear();
    if (!endSessions)
        return;
    for (const auto& [id, user] : m_sessions)
        m_expired.insert(user);
    m_sessions.clear();
}

Json::Value Accounts::LogIn(const Json::Value& call, const Settings& settings)
{
    const std::lock_guard lock(m_mutex);
    if (!call.isMember("session")) {
        auto challenge = Failure(kDigestNeeded);
        challenge["session"] = *m_challenged.insert(settings.firstSessionId + m_issued++).first;
        return challenge;
    }

    const auto& params = call["params"];
    if (call["method"] != "global.login" || !params.isObject() || !m_challenged.erase(SessionOf(call)))
        return Failure(kInvalidSession);
    const auto user =
        std::ranges::find_if(settings.users, [&](const User& each) { return params["userName"] == each.name; });
    if (user == settings.users.end())
        return Failure(kUnknownUser);
    if (params["password"] != LoginDigest(user->password))
        return Failure(kWrongPassword);
    if (settings.tooManyUsers)
        return Failure(kTooManyUsers);

    m_sessions[SessionOf(call)] = user->name;
    m_expired.erase(user->name);
    auto reply = Success();
    reply["params"]["QJ"] = settings.qj;
    reply["session"] = call["session"];
    return reply;
}

Json::Value Accounts::SessionCall(const Json::Value& call, const std::string& cookie)
{
    const std::lock_guard lock(m_mutex);
    const uint32_t session = SessionOf(call);
    if (!m_sessions.contains(session) ||
        cookie != "KpWebClientSessionID=" + std::to_string(static_cast<int32_t>(session)))
        return Failure(kInvalidSession);
    if (call["method"] == "global.logout")
        m_sessions.erase(session);
    auto reply = Success();
    reply["session"] = call["session"];
    return reply;
}

}  // namespace sim
