// The framing of a recorder's HTTP replies. Most callers judge the body alone; a stream's opener the status too.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarsk {

inline constexpr size_t kMaxReplyHeaderSize = 501;
inline constexpr size_t kMaxReplySize = size_t{10} * 1024 * 1024 - 1;

struct ReplyHeader {
    size_t size = 0;  // with its empty line
    std::optional<uint64_t> contentLength;
    std::optional<int> status;  // from a status line such as "HTTP/1.1 404 Not Found"
};

// Nothing until the empty line has come. Lines may end in a bare line feed.
std::optional<ReplyHeader> ParseReplyHeader(std::string_view reply) noexcept;

// Whether some of a body is missing, or may be. `isBroken`: the connection did not end in an orderly way.
bool IsBodyCutShort(const ReplyHeader& header, size_t bodySize, bool isBroken) noexcept;

// How many bytes of the body of a stream request's reply come before the stream; nothing while more are needed.
std::optional<size_t> FindStreamStart(std::string_view body) noexcept;

// What callers are given of a reply: the text up to its first zero byte or the size limit.
std::string_view ReplyTextOf(std::string_view bytes) noexcept;

}  // namespace tarsk
