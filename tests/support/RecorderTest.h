// What tests of a recorder's features start from: a simulated recorder, and the plug-in connected to it on first use,
// so that a test can change the recorder before.
#pragma once

#include "support/PluginTest.h"

namespace tarsk::test {

struct WithRecorder {
    explicit WithRecorder(sim::Settings settings) : m_recorder(std::move(settings)) {}

    sim::Recorder m_recorder;
};

// The recorder outlives the plug-in, so that a thread which waits for a reply that never comes has to end by itself.
class RecorderTest : protected WithRecorder, public PluginTest {
protected:
    explicit RecorderTest(sim::Settings settings = {}) : WithRecorder(std::move(settings)) {}

    const ComPtr<IDeviceProxy>& Proxy()
    {
        if (!m_proxy)
            m_proxy = Connect(m_recorder.Url());
        return m_proxy;
    }

    ComPtr<IDeviceProxy> m_proxy;
};

}  // namespace tarsk::test
