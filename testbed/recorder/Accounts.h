#pragma once

#include "recorder/Exchange.h"
#include "recorder/Json.h"
#include "recorder/Settings.h"

#include <map>
#include <mutex>
#include <set>

namespace sim {

// Login, keep-alive and logout calls, and the checks that every other request has to pass.
class Accounts {
public:
    // Like every Answer: false when the request is not of its kind.
    bool Answer(Exchange& exchange, const Settings& settings);
    bool Admits(const Exchange& exchange, const Settings& settings);

    std::vector<uint32_t> Sessions();

    // A restart: the logins under way end, and with `endSessions` also the sessions. Then every request of a user
    // who had one, but a login, is refused until that user has logged in again.
    void Forget(bool endSessions);

private:
    Json::Value LogIn(const Json::Value& call, const Settings& settings);
    Json::Value SessionCall(const Json::Value& call, const std::string& cookie);

    std::mutex m_mutex;
    uint32_t m_issued = 0;
    std::set<uint32_t> m_challenged;
    std::map<uint32_t, std::string> m_sessions;  // with their users
    std::set<std::string> m_expired;             // users whose sessions a restart has ended
};

}  // namespace sim
