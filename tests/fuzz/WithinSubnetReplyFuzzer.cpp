/*
 * Parses the input as a device's reply within the subnet and checks the result with
 * CheckDeviceReply.
 */
#include "fuzz/DeviceReplyChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tarsk::CheckDeviceReply(tarsk::ParseDeviceInfoWithinSubnet({data, size}));
    return 0;
}
