// Turns what a login has learnt into the objects that the host sees.
#pragma once

#include "session/IiConnector.h"

namespace tarsk {

// Fills the host's collections after the first login. Throws when the host has no such collection or refuses an item.
ConnectorResult BuildDeviceModel(const ModelRequest& request);

}  // namespace tarsk
