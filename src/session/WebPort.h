#pragma once

#include "transport/IiCommand.h"

namespace tarsk {

// Asks the recorder for the port of its streams, which are plain TCP, and keeps the answer. Without a usable answer,
// the port that it told last; if it never told one, the URL's own port for HTTP. The streams carry the credentials, so
// they go to no port that neither the user nor the recorder named: with HTTPS, whose own port speaks TLS, there is
// then none, and the line that says so is logged.
std::optional<uint16_t> GetWebHttpPort(IiCommand& command, const CEvent* abort);

}  // namespace tarsk
