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
    SessionExpired,  // the recorder no longer knows the session, as after a restart: logged in again at once

    // Finer reasons, which a host sees as the others but its error object names.
    CredentialsTooLong,  // a badly formatted URL
    NotAnswering,        // no reply within the time-out
    TlsFailed,           // the TLS handshake failed, or the certificate did not verify
};

}  // namespace tarsk
