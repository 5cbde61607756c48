/*
 * Translates connection states, results and device models into the host's enumerations. The
 * static_asserts tie the portable constants to the host's header, so a difference between them
 * stops the build.
 */
#include "foundation/domain/Helpers.h"

namespace tarsk {
namespace {

// Format code cannot include the host's header, and repeats these values.
static_assert(kEventContact == eteContact && kEventMotion == eteMotion && kEventVideoRecorded == eteVideoRecorded);
static_assert(kEventVideoLoss == eteVideoLoss && kEventProtected == eteProtected && kEventRestricted == eteRestricted);
static_assert(static_cast<int>(DeviceSeries::Morvale) == dteMorvale);
static_assert(static_cast<int>(DeviceSeries::Morvane) == dteMorvane);

std::optional<ConnectResultEnum> MapFinalResult(ConnectorResult result)
{
    // Without a default case, compilers can warn about a new result that has no mapping. The
    // nullopt below covers a value outside the enumeration.
    switch (result) {
    case ConnectorResult::Ok: return creConnectionTerminated;
    case ConnectorResult::WrongCredentials: return creInvalidCredentials;
    case ConnectorResult::BadUrl:
    case ConnectorResult::NotReachable:
    case ConnectorResult::PortClosed:
    case ConnectorResult::OtherProtocol:
    case ConnectorResult::TooManyUsers:
    case ConnectorResult::SessionExpired:
    case ConnectorResult::CredentialsTooLong:
    case ConnectorResult::NotAnswering:
    case ConnectorResult::TlsFailed: return creConnectionFailure;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConnectResultEnum> MapConnectResult(ConnectorState state, ConnectorResult result) noexcept
{
    // The result counts only after a permanent disconnection: TemporarilyDisconnected with
    // WrongCredentials still gives creConnectionLost. Idle and Initializing give nothing.
    switch (state) {
    case ConnectorState::Connected: return creInitialized;
    case ConnectorState::TemporarilyDisconnected: return creConnectionLost;
    case ConnectorState::PermanentlyDisconnected: return MapFinalResult(result);
    default: return std::nullopt;
    }
}

DeviceTypeEnum GetDeviceSeries(std::string_view model) noexcept
{
    // The plain cast relies on equal numbers in both enumerations, as asserted above.
    return static_cast<DeviceTypeEnum>(FindDeviceSeries(model));
}

}  // namespace tarsk
