#pragma once

#include <array>

#include "support/TrustedAuthority.h"
#include "system/Dice.h"

namespace tarsk::test {

// Recorders that raise events, break off, stall and restart at random. The last has HTTPS. For one thread.
class UnrulyRecorders {
public:
    std::vector<std::string> Urls() const;
    size_t Restarts() const { return m_restarts; }

    // What one call does to a recorder lasts until one of the next few, or until Recover.
    void Disturb(Dice& dice);
    void Recover();

    // Leaves them running, without a thread or a memory of their clients.
    void Reset();

private:
    struct Member {
        sim::Recorder recorder;
        bool isStopped = false;
    };

    void Recover(Member& member);

    std::array<Member, 3> m_all{
        {{sim::Recorder()}, {sim::Recorder({.forgetsSessions = true})}, {sim::Recorder({.https = true})}}};
    const TrustedAuthority m_authority{m_all.back().recorder};
    size_t m_restarts = 0;
};

}  // namespace tarsk::test
