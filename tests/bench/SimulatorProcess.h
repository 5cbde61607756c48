#pragma once

#include <string>

#include "foundation/Handle.h"

namespace bench {

// The simulator in a process of its own, so that its work does not count as ours. It ends with this object.
class SimulatorProcess {
public:
    // For example "--channels 16 --unpaced".
    explicit SimulatorProcess(const std::string& options);
    ~SimulatorProcess();

    // Waits for the URL of its next recorder.
    std::string NextUrl();

private:
    tarsk::UniqueKernelHandle m_process;
    tarsk::UniqueKernelHandle m_input;
    tarsk::UniqueKernelHandle m_output;
};

}  // namespace bench
