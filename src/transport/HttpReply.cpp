/*
 * Cuts a recorder's reply into its header and its body without copying the header's text.
 * ParseReplyHeader keeps nothing between calls and begins at the reply's first byte each time.
 * ChunkedBody is the opposite: it remembers its place, so a caller feeds it in order and offers
 * again only the bytes that Decode did not take. The free functions at the end judge a body or
 * find a position in it, and hold no state.
 */
#include "transport/HttpReply.h"

#include <algorithm>
#include <charconv>

#include "foundation/Text.h"
#include "transport/ReplyText.h"

namespace tarsk {
namespace {

constexpr size_t kNone = std::string_view::npos;

// For a chunk's size line, and for the trailer's fields together. Servers write a few bytes of either.
constexpr size_t kMaxChunkLineSize = 1024;

// The last coding of the field decides, for the body is chunked last.
bool IsChunkedTransfer(std::string_view line)
{
    constexpr std::string_view kName = "Transfer-Encoding:";
    if (!EqualsNoCase(line.substr(0, kName.size()), kName))
        return false;
    const std::string_view codings = line.substr(kName.size());
    const size_t comma = codings.rfind(',');
    // "gzip, chunked" is chunked, "chunked, gzip" is not. The line still carries its '\r' here, so
    // it is trimmed before the comparison.
    return EqualsNoCase(Trim(codings.substr(comma == kNone ? 0 : comma + 1)), "chunked");
}

std::optional<uint64_t> ParseContentLength(std::string_view line)
{
    constexpr std::string_view kName = "Content-Length:";
    if (!EqualsNoCase(line.substr(0, kName.size()), kName))
        return std::nullopt;
    const int64_t length = ParseInteger(line.substr(kName.size()));
    // A negative number counts as no length, or it would become a huge unsigned one.
    return length >= 0 ? std::optional<uint64_t>(length) : std::nullopt;
}

std::optional<int> ParseStatus(std::string_view line)
{
    constexpr size_t kDigits = 3;
    const size_t space = line.find(' ');
    if (!line.starts_with("HTTP/") || space == kNone)
        return std::nullopt;
    const std::string_view code = line.substr(space + 1, kDigits);
    // With three digits present, the substr below starts at the line's end at the latest and
    // cannot throw.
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
    // While the loop runs, header.size is the start of the next line; at the empty line it has
    // become the size of the whole header.
    ReplyHeader header;
    for (size_t end = 0; (end = reply.find('\n', header.size)) != kNone;) {
        const std::string_view line = reply.substr(header.size, end - header.size);
        if (header.size == 0)
            header.status = ParseStatus(line);
        header.size = end + 1;
        if (line.find_first_not_of('\r') == kNone) {
            // Done at the end, so that the order of the two fields does not matter.
            if (header.isChunked)
                header.contentLength.reset();
            return header;
        }
        // The first usable length stays; later ones are ignored.
        if (!header.contentLength)
            header.contentLength = ParseContentLength(line);
        header.isChunked |= IsChunkedTransfer(line);
    }
    return std::nullopt;
}

size_t ChunkedBody::Decode(std::string_view bytes, std::string& body)
{
    const size_t size = bytes.size();
    // Each pass handles one part, and a pass that takes nothing ends the loop.
    // "5\r\nhello\r\n0\r\n\r\n" is taken as 3, 5, 2, 3 and 2 bytes and ends in Part::End.
    for (bool isTaking = true; isTaking && !bytes.empty();) {
        std::string_view line;
        size_t taken = 0;
        switch (m_part) {
        case Part::SizeLine:
            if ((taken = TakeLine(bytes, line)) > 0)
                ParseSizeLine(line);
            break;
        case Part::Data:
            // The smaller value is chosen in 64 bits, so a huge chunk size is not truncated where
            // size_t is narrower.
            taken = static_cast<size_t>(std::min<uint64_t>(m_dataLeft, bytes.size()));
            body.append(bytes.substr(0, taken));
            m_dataLeft -= taken;
            m_part = m_dataLeft == 0 ? Part::DataEnd : Part::Data;
            break;
        case Part::DataEnd:
            if ((taken = TakeLine(bytes, line)) > 0)
                m_part = line.empty() ? Part::SizeLine : Part::Damaged;
            break;
        case Part::Trailer:
            if ((taken = TakeLine(bytes, line)) > 0)
                m_part = line.empty() ? Part::End : Part::Trailer;
            m_trailerSize += taken;
            // Tested after the line, so a trailer that is too large is damaged even if its empty
            // line has just come.
            if (m_trailerSize > kMaxChunkLineSize)
                m_part = Part::Damaged;
            break;
        case Part::End:
        case Part::Damaged: break;
        }
        bytes.remove_prefix(taken);
        isTaking = taken > 0;
    }
    return size - bytes.size();
}

ChunkedBody::State ChunkedBody::GetState() const noexcept
{
    return m_part == Part::End ? State::Whole : m_part == Part::Damaged ? State::Damaged : State::Incomplete;
}

size_t ChunkedBody::TakeLine(std::string_view bytes, std::string_view& line)
{
    // A line may have 1024 bytes with its line feed. Fewer bytes without one mean waiting, that
    // many mean damage.
    const size_t end = bytes.substr(0, kMaxChunkLineSize).find('\n');
    if (end == kNone) {
        if (bytes.size() >= kMaxChunkLineSize)
            m_part = Part::Damaged;
        return 0;
    }
    line = bytes.substr(0, end);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return end + 1;
}

// A size may be followed by extensions, which say nothing that a reader needs.
void ChunkedBody::ParseSizeLine(std::string_view line)
{
    const std::string_view size = line.substr(0, line.find(';'));
    const std::string_view digits = size.substr(0, size.find_first_of(" \t\r"));
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // "1A;x=y" gives 26. "0x1A", "1 A", an empty size and one beyond 64 bits are damage.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !Trim(size.substr(digits.size())).empty()) {
        m_part = Part::Damaged;
        return;
    }
    m_dataLeft = value;
    m_part = value == 0 ? Part::Trailer : Part::Data;
}

// An absent length equals no size, so a broken connection without one always counts as cut short.
// With 100 announced and 100 received, a break does no harm.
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
        // The id is a view into the body, so the pointers' difference is its offset.
        // "streamId=7&transactionId=3\r\n" gives 28.
        const size_t lineEnd = body.find('\n', id->data() + id->size() - body.data());
        return lineEnd == kNone ? body.size() : lineEnd + 1;
    }
    // After 512 bytes without an id the search is given up, and all of them count as preceding the
    // stream.
    return body.size() == kMaxSize ? std::optional(kMaxSize) : std::nullopt;
}

std::string_view ReplyTextOf(std::string_view bytes) noexcept
{
    bytes = bytes.substr(0, kMaxReplySize);
    return bytes.substr(0, bytes.find('\0'));
}

}  // namespace tarsk
