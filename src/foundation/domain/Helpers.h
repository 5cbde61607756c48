// The plug-in's values in the host's terms. Format code includes the portable headers below instead.
#pragma once

#include <optional>
#include <string_view>

#include "foundation/Win32.h"

#include "foundation/domain/ConnectorState.h"
#include "foundation/domain/EventTypes.h"
#include "foundation/domain/ItemValues.h"
#include "foundation/domain/MacAddress.h"
#include "foundation/domain/Models.h"
#include "qor.h"

namespace tarsk {

// Nothing for a state that is not reported to the host.
std::optional<ConnectResultEnum> MapConnectResult(ConnectorState state, ConnectorResult result) noexcept;

// 0 for a model of another series.
DeviceTypeEnum GetDeviceSeries(std::string_view model) noexcept;

}  // namespace tarsk
