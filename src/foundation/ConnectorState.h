// What a connection worker reports. Log lines show both as numbers.
#pragma once

namespace tarsk {

enum class ConnectorState { Idle, Initializing, Connected, TemporarilyDisconnected, PermanentlyDisconnected };

enum class ConnectorResult {
    Ok,
    BadUrl,
    NotReachable,
    PortClosed,
    WrongCredentials,
    OtherProtocol,
    TooManyUsers,
    SessionExpired
};

}  // namespace tarsk
