// client discover: a line for each recorder found or removed. The first come after 10 or 20 seconds.
#include <cstdio>

#include "client/CommandLine.h"
#include "client/DetectorSink.h"
#include "client/MessagePump.h"

namespace client {
namespace {

void PrintFound(const ComPtr<IDeviceInfo>& device)
{
    std::printf("found %s %s %s %s\n", Get(device, &IDeviceInfo::get_URL).c_str(),
                Get(device, &IDeviceInfo::get_MacAddress).c_str(), Get(device, &IDeviceInfo::get_Description).c_str(),
                Get(device, &IDeviceInfo::get_Name).c_str());
}

void PrintRemoved(const std::string& ipAddress)
{
    std::printf("removed %s\n", ipAddress.c_str());
}

void Discover(const CommandLine& line)
{
    const std::chrono::seconds time(line.Number("--seconds", 1));
    const auto detector = Create<IOpenDeviceDetect>(L"QOR.Morvane.DeviceDetector");
    const Connection connection(detector.As<IUnknown>(), __uuidof(_IOpenDeviceDetectEvents),
                                MakeDetectorSink({PrintFound, PrintRemoved}));

    com::Check(detector->SetDeviceDiscoveryMode(line.Has("--cross-subnet") ? dmeCrossSubnet : dmeWithinSubnet));
    com::Check(detector->Detect());
    PumpFor(time);
    com::Check(detector->CancelDetect());
}

const Command kDiscover("discover",
                        "Prints a line for each recorder found on this network, and for each removed.\n"
                        "The first come after 10 or 20 seconds.",
                        {{.name = "--cross-subnet", .count = Option::kNone, .isOptional = true},
                         {.name = "--seconds", .value = "S"}},
                        Discover);

}  // namespace
}  // namespace client
