#include "session/WebPort.h"

#include <utility>

#include "foundation/Log.h"
#include "session/ReplyText.h"

namespace tarsk {

uint16_t GetWebHttpPort(IiCommand& command, const CEvent* abort)
{
    constexpr uint16_t kHttpsWebPort = 80;
    constexpr size_t kMaxLength = 31;

    const CommandReply reply =
        command.ExecuteAndRead({.path = "cgi-bin/configManager.cgi?action=getConfig&name=Web", .abort = abort});
    const int64_t port = ParseInteger(ExtractValue(reply.text, "table.Web.Port=", kMaxLength).value_or(""));
    if (port != 0 && std::in_range<uint16_t>(port)) {
        command.SetLearnedWebPort(static_cast<uint16_t>(port));
        return static_cast<uint16_t>(port);
    }

    LOG_DEBUG("GetWebHttpPort failed.");
    if (const std::optional<uint16_t> learned = command.GetLearnedWebPort())
        return *learned;
    const CURL& url = command.GetUrl();
    return url.https || url.port == 0 ? kHttpsWebPort : url.port;
}

}  // namespace tarsk
