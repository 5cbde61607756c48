/*
 * Checks that reading an HTTP reply does not depend on how much of it has come. The header is
 * parsed from the whole input, from its own bytes and from one byte less. What follows it is
 * decoded as chunks, once whole and once in small pieces; without a header the entire input is
 * decoded, so the decoder is reached either way. The last checks take a stream start and a text
 * value from the same bytes.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/Require.h"
#include "transport/HttpReply.h"
#include "transport/ReplyText.h"

using namespace tarsk;

namespace {

struct Decoded {
    std::string body;
    size_t taken = 0;
    ChunkedBody::State state = ChunkedBody::State::Incomplete;
};

// As the command layer does: what was not taken is given again with the next piece.
Decoded DecodeInPieces(std::string_view chunks, size_t pieceSize)
{
    ChunkedBody decoder;
    Decoded decoded;
    std::string pending;
    // The piece size must be at least 1, or the loop would not advance.
    for (size_t at = 0; at < chunks.size(); at += pieceSize) {
        pending.append(chunks.substr(at, pieceSize));
        const size_t taken = decoder.Decode(pending, decoded.body);
        Require(taken <= pending.size());
        // What the decoder left stays at the front, so the next piece continues it without a gap.
        pending.erase(0, taken);
        decoded.taken += taken;
    }
    decoded.state = decoder.GetState();
    return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (const auto header = ParseReplyHeader(reply)) {
        // The header ends at the same byte however much of the reply has come.
        Require(header->size <= size && !ParseReplyHeader(reply.substr(0, header->size - 1)));
        const auto alone = ParseReplyHeader(reply.substr(0, header->size));
        Require(alone && alone->size == header->size && alone->contentLength == header->contentLength &&
                alone->isChunked == header->isChunked);
        // A chunked reply must not report a content length too, as the two could disagree on where
        // the body ends.
        Require(!header->isChunked || !header->contentLength);
        reply.remove_prefix(header->size);
    }

    // Chunks come apart the same however the bytes arrive.
    const Decoded whole = DecodeInPieces(reply, std::max<size_t>(reply.size(), 1));
    // Pieces of 1 to 7 bytes, small enough to cut through size lines and line ends.
    const Decoded pieces = DecodeInPieces(reply, size % 7 + 1);
    Require(whole.body == pieces.body && whole.state == pieces.state && whole.body.size() <= reply.size());
    // In a damaged body the count may depend on the pieces, as the decoder can stop at different
    // points of what it was given.
    Require(whole.state == ChunkedBody::State::Damaged || whole.taken == pieces.taken);

    if (const auto start = FindStreamStart(reply))
        Require(*start <= reply.size() &&
                ExtractStreamId(reply.substr(0, *start)) == ExtractStreamId(reply.substr(0, 512)));
    if (const auto value = ExtractValue(ReplyTextOf(reply), "Key=", 16))
        Require(value->size() <= 16 && value->find('\n') == value->npos && value->find('\0') == value->npos);
    return 0;
}
