// The DISPIDs of the event interfaces through which the plug-in calls its host, one namespace for each interface.
// Hosts bind to these numbers, so they change only with the interfaces.
#pragma once

#include <wtypes.h>

namespace tarsk {

namespace AlarmInputEvents {
enum Id : DISPID { StateChanged = 1 };
}

namespace ArchiveWriterEvents {
enum Id : DISPID { RecordingProgress = 1, EstimationProgress, SizeEstimation };
}

namespace DataStreamEvents {
enum Id : DISPID { Disconnected = 1, VolumeChanged, ConnectionStateChanged };
}

namespace DeviceProxyEvents {
enum Id : DISPID { ConnectionStateChanged = 1, DeviceEventReceived, ConfigurationChanged, AlarmStateChanged };
}

namespace MediaDatabaseEvents {
enum Id : DISPID { Progress = 1, Info };
}

namespace RelayEvents {
enum Id : DISPID { StateChanged = 1 };
}

namespace SearchSessionEvents {
enum Id : DISPID { Progress = 1, Result, Timeline, Track, VcaConfig, DataSize };
}

namespace VelmoraEvents {
enum Id : DISPID { EventLogItem = 1 };
}

namespace VideoInputEvents {
enum Id : DISPID { SignalStateChanged = 1 };
}

namespace VideoInputStateEvents {
enum Id : DISPID { VideoInputStateChanged = 1 };
}

}  // namespace tarsk
