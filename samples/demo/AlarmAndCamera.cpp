// Usage: alarm_and_camera URL
// Waits for the first alarm input to go on, and answers by turning a camera and switching a relay.
#include <cstdio>
#include <stdexcept>

#include "client/EventSink.h"
#include "client/Plugin.h"
#include "foundation/com/Apartment.h"

namespace {

using namespace client;

// `cause` runs once the sink is connected.
template <class Events, class Source>
void AwaitSwitchingOn(const ComPtr<Source>& source, const std::function<void()>& cause)
{
    bool isOn = false;
    const Connection connection = Listen<Events>(source, [&](const Event& event) { isOn |= event.Integer(1) != 0; });
    cause();

    const std::string name = Get(source, &Source::get_Name);
    if (!PumpUntil([&] { return isOn; }))
        throw std::runtime_error(name + " did not go on.");
    std::printf("Event: %s is on\n", name.c_str());
}

void TurnCamera(const ComPtr<IDeviceProxy>& proxy)
{
    for (const ComPtr<IVideoInput>& input : Items(Get(proxy, &IDeviceProxy::get_VideoInputs))) {
        const auto camera = Get(input, &IVideoInput::get_CameraController);
        if (!Get(camera, &ICameraController::get_IsControllable))
            continue;
        com::Check(camera->PTZ(50, 0, 0, ptzNormalized));
        PumpFor(std::chrono::milliseconds(500));
        com::Check(camera->PTZ(0, 0, 0, ptzNormalized));
        std::printf("Camera \"%s\" turned right and stopped\n", Get(input, &IVideoInput::get_Name).c_str());
        return;
    }
    throw std::runtime_error("No camera can be moved.");
}

void Run(const char* url)
{
    const com::Apartment apartment(COINIT_APARTMENTTHREADED);
    const Plugin plugin;
    const auto proxy = Connect(url);

    AwaitSwitchingOn<_IAlarmInputEvents>(Items(Get(proxy, &IDeviceProxy::get_AlarmInputs)).at(0), [] {});
    TurnCamera(proxy);

    // Commands go out in order, so the relay's event also shows that the camera's have been sent.
    const auto relay = Items(Get(proxy, &IDeviceProxy::get_Relays)).at(0);
    AwaitSwitchingOn<_IRelayEvents>(relay, [&] { com::Check(relay->SetState(VARIANT_TRUE)); });
    com::Check(proxy->Disconnect());
}

}  // namespace

int main(int count, char** arguments)
{
    try {
        Run(count == 2 ? arguments[1] : "");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
