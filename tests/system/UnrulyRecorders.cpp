/*
 * Keeps a set of simulated recorders in changing trouble, one random step per call. Each step
 * first mends a recorder picked at random, then picks one anew to disturb, so troubles overlap and
 * a stopped recorder stays down until a later pick or a full recovery reaches it.
 */
#include "system/UnrulyRecorders.h"

namespace tarsk::test {

std::vector<std::string> UnrulyRecorders::Urls() const
{
    std::vector<std::string> urls;
    for (const Member& member : m_all)
        urls.push_back(member.recorder.Url());
    return urls;
}

void UnrulyRecorders::Disturb(Dice& dice)
{
    Recover(m_all[dice.Below(m_all.size())]);

    // A device takes ten seconds to notice a restart, so only one recorder has them often.
    auto& [recorder, isStopped] = m_all[dice.OneOf({0, 1, 1, 1, 2})];
    const auto event = dice.OneOf({sim::Event::Motion, sim::Event::VideoLoss, sim::Event::Alarm});
    const int channel = dice.Below(recorder.Current()->channels);
    const auto ending = dice.OneOf({sim::Action::Close, sim::Action::Reset});
    const size_t after = dice.Below(dice.OneOf({200, 20'000}));  // bytes into a reply, or into a stream

    // Of twenty equal chances, one each goes to a stop, a drop, a broken reply and a stall; the
    // other sixteen raise or clear an event.
    switch (dice.Below(20)) {
    case 0: isStopped = true; return recorder.Stop();
    case 1: return recorder.Drop({}, ending);
    case 2: return recorder.Inject({.action = ending, .after = after, .times = 3});
    case 3: return recorder.Inject({.action = sim::Action::Stall, .after = after, .times = 3});
    default: return dice.OneIn(2) ? recorder.Raise(event, channel) : recorder.Clear(event, channel);
    }
}

void UnrulyRecorders::Recover()
{
    for (Member& member : m_all)
        Recover(member);
}

void UnrulyRecorders::Recover(Member& member)
{
    member.recorder.ForgetRequests();
    member.recorder.ClearFaults();
    // Clearing the flag here gives one start per stop, and leaves running recorders alone.
    if (std::exchange(member.isStopped, false)) {
        member.recorder.Start();
        ++m_restarts;
    }
}

void UnrulyRecorders::Reset()
{
    for (Member& member : m_all)
        member.recorder.Restart();
    Recover();
}

}  // namespace tarsk::test
