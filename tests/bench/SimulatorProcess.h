#pragma once

#include <optional>
#include <string>

#include "foundation/Handle.h"
#include "recorder/Socket.h"

namespace bench {

// The simulator in a process of its own, so that its work does not count as ours. It ends with this object.
class SimulatorProcess {
public:
    // For example "--channels 16 --unpaced".
    explicit SimulatorProcess(const std::string& options);
    ~SimulatorProcess();

    // Waits for the URL of its next recorder.
    std::string NextUrl() { return ReadLine(); }

    // Its recorders count from 0.
    void Restart(int recorder);
    void Drop(int recorder, const std::string& match);
    // Stall returns once the recorder will stop inside a frame on each live stream. WaitUntilStalled returns once so
    // many have, and from then on the recorder answers no request; it throws when they do not.
    void Stall(int recorder, int streams);
    void WaitUntilStalled();

private:
    void Tell(const std::string& line);
    std::string ReadLine();

    // The lowest number that no other running simulator holds.
    struct Slot {
        Slot();
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        int number = 0;
    };

    sim::Winsock m_winsock;
    Slot m_slot;
    tarsk::UniqueKernelHandle m_process;
    std::optional<sim::Socket> m_control;
};

}  // namespace bench
