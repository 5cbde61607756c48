/*
 * Follows the states of video inputs, alarm inputs and relays between the plugin and a simulated
 * recorder, over HTTP and HTTPS. State changes reach a test through an EventLog, and successive
 * calls of Take return successive events, so they must be taken in the order in which they were
 * caused. Tests that set a state check the event, the value read back and the configuration
 * request.
 */
#include "foundation/domain/EventIds.h"
#include "support/PluginTest.h"
#include "support/TrustedAuthority.h"

namespace tarsk::test {
namespace {

// The parameter chooses HTTPS.
class Channels : public PluginTest, public testing::WithParamInterface<bool> {
protected:
    sim::Recorder m_recorder{{.https = GetParam(), .videoLoss = 0b1000}};
    // Members are built in this order: the authority needs the recorder, and must be there before
    // the proxy connects.
    TrustedAuthority m_authority{m_recorder};
    ComPtr<IDeviceProxy> m_proxy = Connect(m_recorder.Url());
};

INSTANTIATE_TEST_SUITE_P(Over, Channels, testing::Bool(), [](const auto& p) { return p.param ? "Https" : "Http"; });

TEST_P(Channels, AVideoInputReportsMotionVideoLossAndAlarm)
{
    const auto inputs = Items(Get(m_proxy, &IDeviceProxy::get_VideoInputs));
    EventLog signals(inputs.at(2), __uuidof(_IVideoInputEvents));
    EventLog states(inputs.at(2), __uuidof(_IVideoInputStateEvents));
    const auto expectEvents = [&](bool signal, bool motion, bool alarm, int state) {
        const Event event = signals.Take(VideoInputEvents::SignalStateChanged);
        EXPECT_EQ(event.Object<IVideoInput>(0), inputs.at(2));
        // The events carry VARIANT_BOOL, in which true is -1, hence the minus signs.
        EXPECT_EQ(std::tuple(event.Integer(1), event.Integer(2), event.Integer(3)),
                  std::tuple(-signal, -motion, -alarm));
        EXPECT_EQ(states.Take(VideoInputStateEvents::VideoInputStateChanged).Integer(1), state);
    };

    // The first event in each log gives the state at the start, before anything changes on the
    // recorder.
    expectEvents(true, false, false, visNone);
    EXPECT_FALSE(Get(inputs.at(3), &IVideoInput::GetSignalState));

    // What is raised before the plugin has attached to the recorder's events could pass it by.
    ASSERT_TRUE(m_recorder.WaitForRequest("action=attach"));
    // Motion on channel 1 must leave no event in the logs of channel 2. There the flags add up and
    // clear singly: motion, then motion with video loss, then video loss alone. Loss also turns
    // the signal to false.
    m_recorder.Raise(sim::Event::Motion, 1);
    m_recorder.Raise(sim::Event::Motion, 2);
    m_recorder.Raise(sim::Event::VideoLoss, 2);
    m_recorder.Clear(sim::Event::Motion, 2);
    expectEvents(true, true, false, visMotion);
    expectEvents(false, true, false, visMotion | visVideoLoss);
    expectEvents(false, false, false, visVideoLoss);
    m_recorder.Raise(sim::Event::Alarm, 2);
    expectEvents(false, false, true, visAlarm | visVideoLoss);

    EXPECT_EQ(Get(inputs.at(2), &IVideoInput2::GetVideoInputState), visAlarm | visVideoLoss);
    EXPECT_TRUE(Get(inputs.at(2), &IVideoInput::GetAlarmState));
    EXPECT_TRUE(Get(inputs.at(1), &IVideoInput::GetMotionState));
}

TEST_P(Channels, AnAlarmInputFollowsTheRecorderAndSetsItsSensorType)
{
    const auto inputs = Items(Get(m_proxy, &IDeviceProxy::get_AlarmInputs));
    EventLog events(inputs.at(1), __uuidof(_IAlarmInputEvents));
    EXPECT_EQ(events.Take(AlarmInputEvents::StateChanged).Integer(1), VARIANT_FALSE);

    EXPECT_FALSE(Get(inputs.at(2), &IAlarmInput::get_IsControllable));
    EXPECT_EQ(inputs.at(2)->SetState(VARIANT_TRUE), E_UNEXPECTED);
    // SetState writes the type of the sensor, NC for true and NO for false, and the new state
    // comes back as an event.
    EXPECT_OK(inputs.at(1)->SetState(VARIANT_TRUE));
    const Event event = events.Take(AlarmInputEvents::StateChanged);
    EXPECT_EQ(event.Object<IAlarmInput>(0), inputs.at(1));
    EXPECT_EQ(event.Integer(1), VARIANT_TRUE);
    EXPECT_TRUE(Get(inputs.at(1), &IAlarmInput::GetState));

    EXPECT_OK(inputs.at(1)->SetState(VARIANT_FALSE));
    EXPECT_EQ(m_recorder.WaitForRequest("setConfig", 1).value().path,
              "cgi-bin/configManager.cgi?action=setConfig&Alarm[1].SensorType=NC");
    EXPECT_EQ(m_recorder.WaitForRequest("setConfig", 2).value().path,
              "cgi-bin/configManager.cgi?action=setConfig&Alarm[1].SensorType=NO");
}

TEST_P(Channels, ARelaySwitchesWhenTheRecorderSaysSo)
{
    const auto relay = Items(Get(m_proxy, &IDeviceProxy::get_Relays)).at(1);
    EventLog events(relay, __uuidof(_IRelayEvents));
    EXPECT_EQ(events.Take(RelayEvents::StateChanged).Integer(1), VARIANT_FALSE);
    EXPECT_TRUE(Get(relay, &IRelay::get_Enabled));

    for (const auto& [state, mode] : {std::pair(VARIANT_TRUE, "1"), std::pair(VARIANT_FALSE, "2")}) {
        EXPECT_OK(relay->SetState(state));
        // Taking the event first waits for the switch, so the last setConfig request is then the
        // one for this state: Mode 1 for true, 2 for false.
        EXPECT_EQ(events.Take(RelayEvents::StateChanged).Integer(1), state);
        EXPECT_EQ(Get(relay, &IRelay::GetState), state == VARIANT_TRUE);
        EXPECT_EQ(m_recorder.Requests("setConfig").back().path,
                  std::string("cgi-bin/configManager.cgi?action=setConfig&AlarmOut[1].Mode=") + mode);
    }
}

using Relays = PluginTest;

TEST_F(Relays, NoneSwitchesWithoutTheRight)
{
    const sim::Recorder recorder({.relays = 8, .users = {{"guest", "door", sim::AllRightsBut({sim::kRelayRight})}}});
    const auto proxy = Connect(recorder.Url());
    const auto relays = Items(Get(proxy, &IDeviceProxy::get_Relays));
    // Without this, the loop would also pass on an empty list.
    ASSERT_EQ(relays.size(), 8u);
    for (const ComPtr<IRelay>& relay : relays) {
        EXPECT_FALSE(Get(relay, &IRelay::get_Enabled));
        EXPECT_EQ(relay->SetState(VARIANT_TRUE), E_UNEXPECTED);
    }
}

}  // namespace
}  // namespace tarsk::test
