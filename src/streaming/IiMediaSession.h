#pragma once

#include "session/IiConnector.h"

namespace tarsk {

// The body of GetMediaSession, for the media database and for a track: checks the arguments and the user's right to
// replay the channel, and creates the session. The caller holds the device lock.
HRESULT CreateMediaSession(const ProxyConnectorInit& init, long trackId, IPlaybackController* controller,
                           IMediaSession** session) noexcept;

}  // namespace tarsk
