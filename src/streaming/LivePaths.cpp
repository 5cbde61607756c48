/*
 * Formats the live request: channel 2 with isSubStream set and sessionId 7 ends in
 * "channel=2&subtype=1&sessionId=7".
 */
#include "streaming/LivePaths.h"

#include "foundation/Text.h"

namespace tarsk {

std::string LiveStreamPath(const LiveOpening& opening)
{
    return Format("cgi-bin/realmonitor.cgi?action=getStream&channel=%u&subtype=%d&sessionId=%d", opening.channel,
                  opening.isSubStream ? 1 : 0, opening.sessionId);
}

}  // namespace tarsk
