#pragma once

#include "client/Media.h"
#include "support/RecorderTest.h"

namespace tarsk::test {

class LiveTest : public RecorderTest {
protected:
    // By place in the collection, from 0.
    ComPtr<IDataStream> VideoSource(size_t place)
    {
        return SourceOf(Get(Items(Get(Proxy(), &IDeviceProxy::get_VideoInputs)).at(place), &IVideoInput::get_Stream));
    }
    ComPtr<IDataStream> AudioSource(size_t place)
    {
        return SourceOf(Get(Items(Get(Proxy(), &IDeviceProxy::get_AudioInputs)).at(place), &IAudioInput::get_Stream));
    }
};

}  // namespace tarsk::test
