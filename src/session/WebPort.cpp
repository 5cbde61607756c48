#include "session/WebPort.h"

#include <utility>

#include "foundation/log/Log.h"
#include "transport/ReplyText.h"

namespace tarsk {

std::optional<uint16_t> GetWebHttpPort(IiCommand& command, const CEvent* abort)
{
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
    if (url.https || url.port == 0) {
        LOG_ERROR("The recorder names no port for its streams, and they are not sent the credentials in clear to a "
                  "port that nobody named.");
        return std::nullopt;
    }
    return url.port;
}

}  // namespace tarsk
