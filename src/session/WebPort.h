#pragma once

#include "session/IiCommand.h"

namespace tarsk {

// Asks the recorder for the port of its streams, which are plain TCP. 80 when it gives no usable answer.
uint16_t GetWebHttpPort(IiCommand& command, const CEvent* abort);

}  // namespace tarsk
