// The framing of a recorder's HTTP replies. Most callers judge the body alone; a stream's opener the status too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarsk {

inline constexpr size_t kMaxReplyHeaderSize = 501;
inline constexpr size_t kMaxReplySize = size_t{10} * 1024 * 1024 - 1;

struct ReplyHeader {
    size_t size = 0;                        // with its empty line
    std::optional<uint64_t> contentLength;  // never with chunks, which say themselves where the body ends
    bool isChunked = false;                 // "Transfer-Encoding: chunked"
    std::optional<int> status;              // from a status line such as "HTTP/1.1 404 Not Found"
};

// Nothing until the empty line has come. Lines may end in a bare line feed.
std::optional<ReplyHeader> ParseReplyHeader(std::string_view reply) noexcept;

// Takes a chunked body apart as its bytes arrive: chunks, each a line with its size in hex and then its data, up to a
// chunk of size 0 and the empty line after the trailer's fields. Lines may end in a bare line feed.
class ChunkedBody {
public:
    enum class State { Incomplete, Whole, Damaged };

    // Appends the data of the chunks at the front of `bytes` to `body`, and gives how many bytes it has taken. A line
    // is taken once it is whole, so what is left is to be given again with the bytes that follow it.
    size_t Decode(std::string_view bytes, std::string& body);

    State GetState() const noexcept;

private:
    enum class Part { SizeLine, Data, DataEnd, Trailer, End, Damaged };

    // Gives the line's length with its end, or 0 while it is not whole.
    size_t TakeLine(std::string_view bytes, std::string_view& line);
    void ParseSizeLine(std::string_view line);

    Part m_part = Part::SizeLine;
    uint64_t m_dataLeft = 0;
    size_t m_trailerSize = 0;
};

// Whether some of a body is missing, or may be. `isBroken`: the connection did not end in an orderly way.
bool IsBodyCutShort(const ReplyHeader& header, size_t bodySize, bool isBroken) noexcept;

// How many bytes of the body of a stream request's reply come before the stream; nothing while more are needed.
std::optional<size_t> FindStreamStart(std::string_view body) noexcept;

// What callers are given of a reply: the text up to its first zero byte or the size limit.
std::string_view ReplyTextOf(std::string_view bytes) noexcept;

}  // namespace tarsk
