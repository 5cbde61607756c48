#include <gtest/gtest.h>

#include "transport/HttpReply.h"
#include "transport/ReplyText.h"

namespace tarsk {
namespace {

using std::nullopt;

TEST(Reply, HeaderEndsAtItsFirstEmptyLine)
{
    const std::tuple<std::string, std::optional<uint64_t>, std::optional<int>> headers[] = {
        {"HTTP/1.1 200 OK\r\nA: b\r\n\r\n", nullopt, 200},
        {"HTTP/1.1 401 No\n\n", nullopt, 401},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 12\n\r\r\n", 12, 200},
        {"HTTP/1.1 200 OK\r\nX-Content-Length: 12\r\nContent-Length: -1\r\n\r\n", nullopt, 200},
        {"Status: HTTP/1.1 500\r\n\r\n", nullopt, nullopt},
        {"HTTP/1.0 5x0 Odd\r\n\r\n", nullopt, nullopt},
        {"HTTP/1.1 2001 OK\r\n\r\n", nullopt, nullopt},
        {"HTTP/1.1 204\r\n\r\n", nullopt, 204},
    };
    for (const auto& [text, length, status] : headers) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseReplyHeader(text.substr(0, text.size() - 1)));
        const auto header = ParseReplyHeader(text + "Content-Length: 5\r\n\r\n");
        ASSERT_TRUE(header);
        EXPECT_EQ(header->size, text.size());
        EXPECT_EQ(header->contentLength, length);
        EXPECT_EQ(header->status, status);
    }
}

TEST(Reply, ChunksOfTheLastCodingEndTheBody)
{
    const std::pair<std::string, bool> headers[] = {
        {"Transfer-Encoding: chunked", true},
        {"transfer-encoding:gzip,  CHUNKED ", true},
        {"Transfer-Encoding: chunked, gzip", false},
        {"X-Transfer-Encoding: chunked", false},
    };
    for (const auto& [field, isChunked] : headers) {
        const auto header = ParseReplyHeader("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n" + field + "\r\n\r\n");
        ASSERT_TRUE(header);
        EXPECT_EQ(header->isChunked, isChunked) << field;
        EXPECT_EQ(header->contentLength, isChunked ? nullopt : std::optional<uint64_t>(3)) << field;
    }

    // Byte by byte, as the slowest connection brings them.
    const std::string chunks = "4\r\nbody\r\n1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nA: b\r\n\r\nnext";
    ChunkedBody decoder;
    std::string body, pending;
    for (const char byte : chunks) {
        pending += byte;
        pending.erase(0, decoder.Decode(pending, body));
    }
    EXPECT_EQ(decoder.GetState(), ChunkedBody::State::Whole);
    EXPECT_EQ(body, "bodyabcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(pending, "next");
}

TEST(Reply, ValueIsTheRestOfItsLine)
{
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"A=1\r\nKey=1234\r\n", "1234"}, {"Key=1234\n", "1234"},   {"Key=1\nB\r\n", "1"}, {"Key=\r\n", ""},
        {"Key=12345\r\n", nullopt},      {"Other=1\r\n", nullopt}, {"Key=12", nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ExtractValue(text, "Key=", 4), value) << text;
}

TEST(Reply, StreamStartsAfterTheLineWithItsId)
{
    const std::string line = "streamId=77&transactionId=1\r\n";
    EXPECT_EQ(FindStreamStart(line + "streamId=77&transactionId=2\r\nKP"), line.size());
    EXPECT_EQ(FindStreamStart("streamId=77&"), 12U);
    EXPECT_EQ(FindStreamStart("streamId=77"), nullopt);
    EXPECT_EQ(FindStreamStart(std::string(600, 'x')), 512U);

    EXPECT_EQ(ExtractStreamId(line), "77");
    EXPECT_EQ(ExtractStreamId("streamId=&"), nullopt);
    EXPECT_EQ(ExtractStreamId("streamId=" + std::string(260, '7') + "&"), nullopt);
}

}  // namespace
}  // namespace tarsk
