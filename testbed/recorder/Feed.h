#pragma once

#include "recorder/Exchange.h"
#include "recorder/Settings.h"

namespace sim {

// The packets of one channel on their way to a client. Unpaced, they go in batches, as a send is dear.
class Feed {
public:
    Feed(Exchange& exchange, const Settings& settings, bool paced);

    int Channel() const { return m_channel; }
    // Begins anew, with this text in front of every packet.
    void Restart(std::string line);

    // True once the next frame is due. Otherwise it has waited, perhaps not long enough.
    bool AwaitTurn();
    // The frame after it is due a `period` later.
    void AddFrame(Time time, Clock::duration period, bool withSound);
    void AddGap(Time start, Time end);
    void Flush();

private:
    void Add(const std::string& packet);

    Exchange& m_exchange;
    const Settings& m_settings;
    const bool m_paced;
    const int m_channel;
    const Encoder m_encoder;
    std::string m_line;
    std::string m_batch;
    Clock::time_point m_due = Clock::now();
};

}  // namespace sim
