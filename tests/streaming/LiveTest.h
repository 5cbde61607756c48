#pragma once

#include "client/Media.h"
#include "support/PluginTest.h"

namespace tarsk::test {

// Connects on first use, so that a test can change the recorder before.
class LiveTest : public PluginTest {
protected:
    const ComPtr<IDeviceProxy>& Proxy()
    {
        if (!m_proxy)
            m_proxy = Connect(m_recorder.Url());
        return m_proxy;
    }

    // By place in the collection, from 0.
    ComPtr<IDataStream> VideoSource(size_t place)
    {
        return SourceOf(Get(Items(Get(Proxy(), &IDeviceProxy::get_VideoInputs)).at(place), &IVideoInput::get_Stream));
    }
    ComPtr<IDataStream> AudioSource(size_t place)
    {
        return SourceOf(Get(Items(Get(Proxy(), &IDeviceProxy::get_AudioInputs)).at(place), &IAudioInput::get_Stream));
    }

    sim::Recorder m_recorder;
    ComPtr<IDeviceProxy> m_proxy;
};

}  // namespace tarsk::test
