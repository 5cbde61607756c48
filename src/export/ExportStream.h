#pragma once

#include <memory>
#include <optional>

#include "export/DamageLog.h"
#include "streaming/PacketReader.h"
#include "streaming/ReplayGaps.h"
#include "transport/CMySocket.h"

namespace tarsk {

// One channel's stream of an export. The command thread opens it and hands it to the data thread, which then owns it.
struct ExportStream {
    uint8_t channel = 0;
    std::unique_ptr<CMySocket> socket;  // null once the channel has ended
    bool isLive = false;
    bool isInsideReply = false;  // more of the reply to the stream request is due
    PacketReader reader{kExportPacketRules};
    ReplayGapRecord gap;  // the bound that a gap's second packet completes
    DamageLog damage{channel};
    std::optional<uint32_t> percent;  // the last one reported
};

// Whether the status of a reply refuses the channel's stream; the log is told. A reply without a status line is judged
// by its body alone.
bool IsRefusal(std::optional<int> status, uint8_t channel);

}  // namespace tarsk
