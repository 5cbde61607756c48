#include "foundation/domain/Helpers.h"

#include <gtest/gtest.h>

namespace tarsk {
namespace {

TEST(Helpers, TheResultMattersOnlyOnceDisconnectedForGood)
{
    using enum ConnectorState;
    using enum ConnectorResult;
    EXPECT_EQ(MapConnectResult(Initializing, Ok), std::nullopt);
    EXPECT_EQ(MapConnectResult(Connected, WrongCredentials), creInitialized);
    EXPECT_EQ(MapConnectResult(TemporarilyDisconnected, WrongCredentials), creConnectionLost);
    EXPECT_EQ(MapConnectResult(PermanentlyDisconnected, Ok), creConnectionTerminated);
    EXPECT_EQ(MapConnectResult(PermanentlyDisconnected, WrongCredentials), creInvalidCredentials);
    EXPECT_EQ(MapConnectResult(PermanentlyDisconnected, TooManyUsers), creConnectionFailure);
}

}  // namespace
}  // namespace tarsk
