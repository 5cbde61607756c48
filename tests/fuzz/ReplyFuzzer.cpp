#include <cstdint>

#include "fuzz/Require.h"
#include "session/HttpReply.h"
#include "session/ReplyText.h"

using namespace tarsk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (const auto header = ParseReplyHeader(reply)) {
        // The header ends at the same byte however much of the reply has come.
        Require(header->size <= size && !ParseReplyHeader(reply.substr(0, header->size - 1)));
        const auto alone = ParseReplyHeader(reply.substr(0, header->size));
        Require(alone && alone->size == header->size && alone->contentLength == header->contentLength);
        reply.remove_prefix(header->size);
    }

    if (const auto start = FindStreamStart(reply))
        Require(*start <= reply.size() &&
                ExtractStreamId(reply.substr(0, *start)) == ExtractStreamId(reply.substr(0, 512)));
    if (const auto value = ExtractValue(ReplyTextOf(reply), "Key=", 16))
        Require(value->size() <= 16 && value->find('\n') == value->npos && value->find('\0') == value->npos);
    return 0;
}
