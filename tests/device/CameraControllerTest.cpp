/*
 * Checks which HTTP requests a camera controller makes of the COM calls on it, with a simulated
 * recorder at the other end. Each test calls controllers taken from one proxy, then has Sent wait
 * for the queue to empty and return the queries in order. Bit n of ptzChannels stands for channel
 * n, so channel 0 is a fixed camera and 1 to 7 can move.
 */
#include "support/PluginTest.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;

class Camera : public PluginTest {
protected:
    // Each controller has a rate limit of its own.
    ComPtr<ICameraController> Controller(size_t channel)
    {
        return Get(Items(Get(m_proxy, &IDeviceProxy::get_VideoInputs)).at(channel), &IVideoInput::get_CameraController);
    }

    // What follows "ptz.cgi?" in the requests since the last call. A relay command, which queues behind them, shows
    // that all have been sent.
    std::vector<std::string> Sent()
    {
        EXPECT_OK(Items(Get(m_proxy, &IDeviceProxy::get_Relays)).at(0)->SetState(VARIANT_TRUE));
        EXPECT_TRUE(m_recorder.WaitForRequest("AlarmOut"));
        std::vector<std::string> queries;
        for (const sim::Request& request : m_recorder.Requests("GET /cgi-bin/ptz.cgi?"))
            queries.push_back(request.path.substr(request.path.find('?') + 1));
        // Without this the next call would return the same requests again, and its wait would be
        // met by the old relay command.
        m_recorder.ForgetRequests();
        return queries;
    }

    sim::Recorder m_recorder{{.channels = 8, .ptzChannels = 0b11111110}};
    ComPtr<IDeviceProxy> m_proxy = Connect(m_recorder.Url());
};

// Thirteen calls give eleven requests. The second Iris(0) finds nothing left to stop, and function
// code 9 has no request, yet both return success. Each start goes to another channel, since a
// second one soon after on the same channel could fall to its rate limit.
TEST_F(Camera, SendsEachCallAsItsRequest)
{
    EXPECT_OK(Controller(1)->Iris(-40));
    EXPECT_OK(Controller(1)->Iris(0));
    EXPECT_OK(Controller(1)->Iris(0));
    EXPECT_OK(Controller(2)->Focus(100));
    EXPECT_OK(Controller(2)->Focus(0));
    EXPECT_OK(Controller(3)->GotoPreset(5));
    EXPECT_OK(Controller(4)->SetPreset(0));
    EXPECT_OK(Controller(5).As<ICameraController2>()->SendCommand(3, cfcOn));
    EXPECT_OK(Controller(6).As<ICameraController2>()->SendCommand(3, CommandFunctionCodeEnum{9}));
    EXPECT_OK(Controller(6)->PTZ(0, 0, -7000, ptzAbsolute));
    EXPECT_OK(Controller(6)->PTZ(0, 0, 0, ptzAbsolute));
    EXPECT_OK(Controller(7)->PTZ(50, -50, 0, ptzNormalized));
    EXPECT_OK(Controller(7)->PTZ(0, 0, 0, ptzNormalized));

    EXPECT_THAT(Sent(), ElementsAre("action=start&channel=1&code=IrisSmall&arg1=0&arg2=-40&arg3=0",
                                    "action=stop&channel=1&code=IrisSmall&arg1=0&arg2=0&arg3=0",
                                    "action=start&channel=2&code=FocusNear&arg1=0&arg2=100&arg3=0",
                                    "action=stop&channel=2&code=FocusNear&arg1=0&arg2=0&arg3=0",
                                    "action=start&channel=3&code=GotoPreset&arg1=0&arg2=5&arg3=0",
                                    "action=start&channel=4&code=SetPreset&arg1=0&arg2=0&arg3=0",
                                    "action=start&channel=5&code=AuxOn&arg1=3&arg2=0&arg3=0",
                                    "action=start&channel=6&code=ZoomWide&arg1=0&arg2=-7000&arg3=0",
                                    "action=stop&channel=6&code=ZoomWide&arg1=0&arg2=0&arg3=0",
                                    "action=start&channel=7&code=RightDown&arg1=4&arg2=4&arg3=0",
                                    "action=stop&channel=7&code=RightDown&arg1=0&arg2=0&arg3=0"));
}

TEST_F(Camera, SpacesItsRequestsButLetsEveryStopThrough)
{
    const auto camera = Controller(1);
    const auto start = std::chrono::steady_clock::now();
    long calls = 0;
    ASSERT_TRUE(PumpUntil([&] {
        camera->GotoPreset(++calls);
        return m_recorder.Requests("GotoPreset").size() >= 2;
    }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The quotient is a whole number: two requests in 600 ms would fail, as 1 + 600 / 601 is 1,
    // while from 601 ms on two are allowed. Sent runs after the clock is read, so it also counts a
    // request that was still queued.
    EXPECT_LE(std::ssize(Sent()), 1 + elapsed / 601ms) << "of " << calls << " calls";

    EXPECT_OK(camera->PTZ(100, 0, 100, ptzNormalized));
    EXPECT_OK(camera->PTZ(0, 0, 0, ptzNormalized));
    // The starts may be dropped, coming so soon after the presets, so only the two stops are
    // required: one for the pan and one for the zoom.
    EXPECT_THAT(Sent(), testing::IsSupersetOf({"action=stop&channel=1&code=Right&arg1=0&arg2=0&arg3=0",
                                               "action=stop&channel=1&code=ZoomTele&arg1=0&arg2=0&arg3=0"}));
}

TEST_F(Camera, SendsNothingForWrongArgumentsOrAFixedCamera)
{
    const auto camera = Controller(1);
    // Where an argument has a range, it is one step past it: 100 for focus and normalized tilt,
    // 8000 for absolute zoom. A negative preset gives E_FAIL instead.
    EXPECT_EQ(camera->Focus(101), E_INVALIDARG);
    EXPECT_EQ(camera->PTZ(0, -101, 0, ptzNormalized), E_INVALIDARG);
    EXPECT_EQ(camera->PTZ(0, 0, 8001, ptzAbsolute), E_INVALIDARG);
    EXPECT_EQ(camera->PTZ(0, 0, 0, PTZModeEnum{2}), E_INVALIDARG);
    EXPECT_EQ(camera->GotoPreset(-1), E_FAIL);

    EXPECT_TRUE(Get(camera, &ICameraController::get_IsControllable));
    EXPECT_FALSE(Get(Controller(0), &ICameraController::get_IsControllable));
    EXPECT_OK(Controller(0)->PTZ(1, 1, 0, ptzAbsolute));
    EXPECT_THAT(Sent(), testing::IsEmpty());
}

TEST_F(Camera, ListsTheModelsAlsoAfterTheDeviceIsGone)
{
    auto names = Get(Controller(1), &ICameraController::get_ModelNames);
    m_proxy.Reset();
    com::Variant name;
    EXPECT_EQ(names->get_Item(0, &name), E_INVALIDARG);
    EXPECT_EQ(names->get_Item(9, &name), E_INVALIDARG);
    const std::vector<com::Variant> items = Items(names);
    ASSERT_EQ(items.size(), 8u);

    // The list had to live on without the proxy. The enumerator must do so without the list, whose
    // reference here ends with this statement.
    const auto enumerator = Get(std::exchange(names, nullptr), &IQORCollection::get__NewEnum).As<IEnumVARIANT>();
    ASSERT_OK(enumerator->Skip(7));
    ASSERT_OK(enumerator->Next(1, &name, nullptr));
    EXPECT_EQ(com::View(name.bstrVal), com::View(items.back().bstrVal));
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
}

}  // namespace
}  // namespace tarsk::test
