#include "export/ExportStream.h"

#include "foundation/log/Log.h"

namespace tarsk {

bool IsRefusal(std::optional<int> status, uint8_t channel)
{
    constexpr int kFirstSuccess = 200, kLastSuccess = 299;
    if (!status || (*status >= kFirstSuccess && *status <= kLastSuccess))
        return false;
    LOG_ERROR("The recorder refused the stream of channel %d, with status %d.", channel, *status);
    return true;
}

}  // namespace tarsk
