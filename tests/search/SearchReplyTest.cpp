/*
 * Checks how the text of a recorder's reply is split into blocks of items, and how the reader
 * judges whether the reply ended properly, was refused or lost its tail. Most tests go through
 * Reply, which reads a text to its end and keeps the blocks with the three verdicts. The verdicts
 * are separate: a reply can lack closing words without being cut inside a value, and a page can
 * lack lines though its last value is whole. A Content-Length in the header changes what counts as
 * cut, so several texts are tried with and without it. The last test covers the plain OK that
 * confirms an operation.
 */
#include "search/SearchReply.h"

#include <gmock/gmock.h>

#include "foundation/domain/EventTypes.h"

namespace tarsk {
namespace {

constexpr uint32_t kTenOClock = 1709287200;  // on 2024-03-01

struct Reply {
    explicit Reply(std::string_view text)
    {
        // The reader lives only in this constructor, so the blocks are copied out of it. The
        // verdicts are asked for after the last block, when the whole text has been read.
        SearchReplyReader reader(text);
        while (const FoundBlock* block = reader.NextBlock())
            blocks.push_back(*block);
        end = reader.End();
        isCutShort = reader.IsCutShort();
        isPageCutShort = reader.IsPageCutShort();
    }

    std::vector<FoundBlock> blocks;
    ReplyEnd end;
    bool isCutShort;
    bool isPageCutShort;
};

// The length is given apart from the body, so that a header can promise more than follows.
std::string WithHeader(const std::string& body, size_t contentLength)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n" + body;
}

TEST(SearchReply, ReadsTheFieldsOfItemsInAnyOrder)
{
    // The lines mix the two items, both line ends and dates without leading zeros, and the length
    // exceeds 32 bits. The "Error, found=7" is part of a value, so it neither refuses the reply
    // nor starts a block.
    const Reply reply("HTTP/1.1 200 OK\r\n\r\nfound=2\r\n"
                      "items[1].Channel=3\r\n"
                      "items[0].StartTime=2024-03-01 10:00:00\r\n"
                      "items[1].Events=videomotion\n"
                      "items[0].EndTime=2024-3-1 10:0:5\r\n"
                      "items[0].Length=5000000000\r\n"
                      "items[0].Flag[1]=Marker\r\n"
                      "items[1].Detail.Data=Error, found=7\r\n"
                      "Finish");

    ASSERT_EQ(reply.blocks.size(), 1u);
    ASSERT_EQ(reply.blocks[0].items.size(), 2u);
    const FoundItem& first = reply.blocks[0].items[0];
    const FoundItem& second = reply.blocks[0].items[1];
    EXPECT_EQ(first.start, kTenOClock);
    EXPECT_EQ(first.end, kTenOClock + 5);
    EXPECT_EQ(first.length, 5'000'000'000);
    EXPECT_FALSE(first.flags[0]);
    EXPECT_EQ(first.flags[1].value().bit, kRecordMarker);
    EXPECT_EQ(second.events.value().bit, kRecordVideoMotion);
    // The event is recognized in lower case, but the difference from the exact spelling is
    // remembered.
    EXPECT_FALSE(second.events->hasExactCase);
    // The first item has no channel, so the block takes that of the second.
    EXPECT_EQ(reply.blocks[0].Channel(), 3);
    EXPECT_EQ(reply.end, ReplyEnd::Finished);
}

TEST(SearchReply, AnItemHasOnlyReadableValuesOfItsOwnBlock)
{
    // The first block announces one item, so items[1] lies outside it and is dropped. In the third
    // block the letter, month 13 and minute 61 cannot be read and stay unset, and the length of 7
    // from the first block is not carried over.
    const Reply reply("found=1\nitems[0].Channel=1\nitems[0].Length=7\nitems[1].Channel=9\n"
                      "found=0\n"
                      "found=1\nitems[0].Channel=x\nitems[0].StartTime=2024-13-01 10:00:00\n"
                      "items[0].EndTime=2024-03-01 10:61:00\n");

    ASSERT_EQ(reply.blocks.size(), 3u);
    ASSERT_EQ(reply.blocks[0].items.size(), 1u);
    EXPECT_EQ(reply.blocks[0].Channel(), 1);
    EXPECT_FALSE(reply.blocks[1].Channel());
    const FoundItem& last = reply.blocks[2].items.at(0);
    EXPECT_FALSE(last.channel || last.length || last.start || last.end);
}

TEST(SearchReply, EndsAsItsLastWordsSay)
{
    const std::string block = "found=1\r\nitems[0].Channel=0\r\n";
    // Only the last words count: "Finish" before a block does not end the reply. A missing,
    // negative or huge count breaks it even if "Finish" follows, so a count of 4,000,000,000 never
    // leads to that many items.
    const std::pair<std::string, ReplyEnd> cases[] = {
        {block + "Finish\r\n", ReplyEnd::Finished},
        {block + "found=0\r\n", ReplyEnd::Finished},
        {block + "Error\r\n", ReplyEnd::Refused},
        {"Error\r\n", ReplyEnd::Refused},
        {"", ReplyEnd::Broken},
        {block, ReplyEnd::Broken},
        {"Finish\r\n" + block, ReplyEnd::Broken},
        {block + "found=", ReplyEnd::Broken},
        {"found=-1\r\nFinish\r\n", ReplyEnd::Broken},
        {"found=4000000000\r\nitems[3999999999].Channel=0\r\nFinish\r\n", ReplyEnd::Broken},
        {"HTTP/1.1 500 Internal Server Error\r\n\r\n", ReplyEnd::Broken},
    };
    for (const auto& [text, end] : cases)
        EXPECT_EQ(Reply(text).end, end) << text;
}

// Only a close of the connection inside a value cuts a reply short; an item without some of its fields does not.
TEST(SearchReply, IsCutShortOnlyWhereAValueMayHaveLostItsEnd)
{
    const std::string entry = "found=1\r\nitems[0].RecNo=12\r\nitems[0].Time=2024-03-01 10:00:00";
    const std::string file = "items[0].StartTime=2024-03-01 10:00:00\r\nitems[0].EndTime=2024-03-01 10:00:09\r\n";
    // With a length equal to the body the last value is whole; with one byte more it is not. A
    // "\r" already proves that the value ended. "found=10" may have been the start of 100, but no
    // longer number starts with the 0 of "found=0".
    const std::pair<std::string, bool> cases[] = {
        {entry, true},
        {WithHeader(entry, entry.size()), false},
        {WithHeader(entry, entry.size() + 1), true},
        {entry + "\r", false},
        {entry + "\r\n", false},
        {"found=1\r\nitems[0].RecNo=12\r\n", false},
        {"found=10", true},
        {"found=0", false},
        {"found=1\r\nitems[0].Channel=0\r\nFinish", false},
        {"", false},
    };
    for (const auto& [text, isCutShort] : cases)
        EXPECT_EQ(Reply(text).isCutShort, isCutShort) << text;

    const Reply whole(WithHeader(entry, entry.size()));
    EXPECT_EQ(whole.blocks.at(0).items.at(0).time, kTenOClock) << "the last line, without its end";
    // The unfinished time is left out rather than read, for a cut one could look valid and be
    // wrong.
    EXPECT_FALSE(Reply(entry).blocks.at(0).items.at(0).time) << "a value that may have lost its end";

    // A page ends with its items, so without a length it may also have lost whole lines; but only where every file
    // or entry has a line.
    for (const std::string& page : {std::string("found=1\r\nitems[0].RecNo=12\r\n"),
                                    "found=1\r\n" + file.substr(file.find("items[0].End")), entry}) {
        // A file is judged by its StartTime and a log entry by its Time. With only an EndTime or a
        // RecNo the page counts as cut, while a StartTime alone is enough in the list below.
        EXPECT_TRUE(Reply(page).isPageCutShort) << page;
        EXPECT_FALSE(Reply(WithHeader(page, page.size())).isPageCutShort) << page;
    }
    for (const std::string& page :
         {"found=1\r\n" + file, entry + "\r\n", "found=1\r\n" + file.substr(0, file.find("items[0].End"))})
        EXPECT_FALSE(Reply(page).isPageCutShort) << page;
    // Items that are missing were damaged on the way, which a length does not show.
    const std::string lacking = "found=2\r\n" + file;
    EXPECT_TRUE(Reply(lacking).isPageCutShort);
    // Two items are announced and one came, so the page is short even though its length is right.
    EXPECT_TRUE(Reply(WithHeader(lacking, lacking.size())).isPageCutShort);
}

TEST(SearchReply, ConfirmsOnlyA2xxStatusWithALineThatIsOk)
{
    // OK has to be a line of its own in the body, apart from spaces around it. In "HTTP/1.1 200
    // OK\r\nOK" the header never ends, so there is no body, and "HTTP/1.1 OK" has no status
    // number.
    const std::pair<std::string, bool> cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\nOK\r\n", true},
        {"HTTP/1.0 204 Done\r\nContent-Length: 6\r\n\r\n  OK \r\n", true},
        {"HTTP/1.1 200 OK\r\n\r\nresult=1\nOK", true},
        {"HTTP/1.1 200 OK\r\n\r\nBROKEN\r\n", false},
        {"HTTP/1.1 200 OK\r\n\r\nNOT OK\r\n", false},
        {"HTTP/1.1 200 OK\r\n\r\nError\r\n", false},
        {"HTTP/1.1 200 OK\r\n\r\n", false},
        {"HTTP/1.1 400 Bad Request\r\n\r\nOK\r\n", false},
        {"HTTP/1.1 OK\r\n\r\nOK\r\n", false},
        {"HTTP/1.1 200 OK\r\nOK", false},
        {"OK\r\n", false},
    };
    for (const auto& [text, isConfirmed] : cases)
        EXPECT_EQ(IsConfirmed(text), isConfirmed) << text;
}

}  // namespace
}  // namespace tarsk
