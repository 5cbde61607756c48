#include "session/HttpReply.h"

#include <algorithm>

#include "foundation/Text.h"
#include "session/ReplyText.h"

namespace tarsk {
namespace {

constexpr size_t kNone = std::string_view::npos;

std::optional<uint64_t> ParseContentLength(std::string_view line)
{
    constexpr std::string_view kName = "Content-Length:";
    if (!EqualsNoCase(line.substr(0, kName.size()), kName))
        return std::nullopt;
    const int64_t length = ParseInteger(line.substr(kName.size()));
    return length >= 0 ? std::optional<uint64_t>(length) : std::nullopt;
}

std::optional<int> ParseStatus(std::string_view line)
{
    constexpr size_t kDigits = 3;
    const size_t space = line.find(' ');
    if (!line.starts_with("HTTP/") || space == kNone)
        return std::nullopt;
    const std::string_view code = line.substr(space + 1, kDigits);
    if (code.size() != kDigits || !std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // "2001" is no status 200.
    if (const std::string_view after = line.substr(space + 1 + kDigits);
        !after.empty() && !after.starts_with(' ') && !after.starts_with('\r'))
        return std::nullopt;
    return static_cast<int>(ParseInteger(code));
}

}  // namespace

std::optional<ReplyHeader> ParseReplyHeader(std::string_view reply) noexcept
{
    ReplyHeader header;
    for (size_t end = 0; (end = reply.find('\n', header.size)) != kNone;) {
        const std::string_view line = reply.substr(header.size, end - header.size);
        if (header.size == 0)
            header.status = ParseStatus(line);
        header.size = end + 1;
        if (line.find_first_not_of('\r') == kNone)
            return header;
        if (!header.contentLength)
            header.contentLength = ParseContentLength(line);
    }
    return std::nullopt;
}

bool IsBodyCutShort(const ReplyHeader& header, size_t bodySize, bool isBroken) noexcept
{
    // A recorder may reset a connection on which it has sent all that it announced.
    return bodySize < header.contentLength.value_or(0) || (isBroken && bodySize != header.contentLength);
}

std::optional<size_t> FindStreamStart(std::string_view body) noexcept
{
    constexpr size_t kMaxSize = 512;
    body = body.substr(0, kMaxSize);
    if (const std::optional<std::string_view> id = ExtractStreamId(body)) {
        const size_t lineEnd = body.find('\n', id->data() + id->size() - body.data());
        return lineEnd == kNone ? body.size() : lineEnd + 1;
    }
    return body.size() == kMaxSize ? std::optional(kMaxSize) : std::nullopt;
}

std::string_view ReplyTextOf(std::string_view bytes) noexcept
{
    bytes = bytes.substr(0, kMaxReplySize);
    return bytes.substr(0, bytes.find('\0'));
}

}  // namespace tarsk
