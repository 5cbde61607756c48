#include <gmock/gmock.h>

#include "foundation/h264/StartCodePatcher.h"
#include "streaming/PacketTranscript.h"

namespace tarsk::test {
namespace {

using namespace std::string_literals;

std::string Number(uint64_t value, size_t size)
{
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> i * 8);
    return bytes;
}

std::string Item(char tag, uint32_t value)
{
    return tag + Number(0, 3) + Number(value, 4);
}

std::string VideoFormat(bool isKey)
{
    return "\x21" + Number(0, 4) + Number(isKey ? 1 : 2, 1) + Number(704, 2) + Number(576, 2) + Number(0, 6);
}

// A payload of zeros needs no checksum item.
struct Wire {
    char type = 0x20;
    uint32_t sequence = 1;
    std::string items = VideoFormat(true);
    std::string payload = Number(0, 4);
    uint16_t channel = 3;
    std::optional<uint32_t> totalLength;

    std::string Bytes() const
    {
        const std::string header = "KP"s + type + '\0' +
                                   Number(totalLength.value_or(24 + items.size() + payload.size()), 4) +
                                   Number(channel, 2) + Number(items.size(), 2) + Number(sequence, 4) +
                                   Number(86'400, 4) + Number(500, 2) + '\0';
        uint32_t sum = 0;
        for (const char byte : header)
            sum += static_cast<uint8_t>(byte);
        return header + Number(sum, 1) + items + payload;
    }
};

std::string Zeros(size_t count)
{
    return std::string(count, '\0');
}

std::string Key(uint32_t sequence)
{
    return Wire{.sequence = sequence}.Bytes();
}

std::string Delta(uint32_t sequence)
{
    return Wire{.sequence = sequence, .items = VideoFormat(false)}.Bytes();
}

std::string Video(const std::string& items, const std::string& payload = Zeros(4))
{
    return Wire{.items = items, .payload = payload}.Bytes();
}

std::string Audio(const std::string& items, const std::string& payload = Zeros(4))
{
    return Wire{.type = 0x10, .items = items, .payload = payload}.Bytes();
}

std::string Gap(uint16_t channel = 3)
{
    return Wire{.type = 0x47, .items = "", .payload = "", .channel = channel}.Bytes();
}

std::string Flipped(std::string bytes, size_t at)
{
    bytes[at] ^= 1;
    return bytes;
}

struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> expected;
};

void ExpectHoweverSplit(const PacketRules& rules, const std::vector<Case>& cases)
{
    for (const Case& each : cases) {
        for (const size_t pieceSize : {size_t{1}, size_t{7}, each.stream.size()})
            EXPECT_EQ(Transcribe(each.stream, rules, pieceSize), each.expected) << each.name << ", by " << pieceSize;
    }
}

const std::string kKeyItem = VideoFormat(true);
const std::string kAudioItem = Item(0x11, 8);
const std::string kLine = "streamId=5&transactionId=12\r\n";

TEST(PacketReader, ReadsTheFieldsInPlace)
{
    const std::string items = kKeyItem + "\x22\x05\0xx"s + Item(0x31, 9) + Item(0x23, 6) + Item(0x41, 0x08070611);
    const std::string payload = "\1\2\3\4" + Zeros(12) + "\x0b\4\4\4\5";
    const std::string stream = Wire{.sequence = 77, .items = items, .payload = payload, .channel = 0x102}.Bytes();
    std::vector<uint8_t> bytes(stream.begin(), stream.end());

    const auto [consumed, packet] = PacketReader(kLivePacketRules).Read(bytes);

    ASSERT_TRUE(packet && !packet->drop);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(packet->payload.data(), &bytes[bytes.size() - payload.size()]);
    EXPECT_THAT(packet->frame, testing::FieldsAre(2, true, 77, 704, 576, 6));
    EXPECT_EQ(FormatDateTime(packet->header.Time(), true), "1970-01-02 00:00:00.500");
}

TEST(PacketReader, FindsItsWayBackAfterWhatIsNoPacket)
{
    ExpectHoweverSplit(kLivePacketRules,
                       {{"reply header", "HTTP/1.1 200 OK\r\n\r\n" + Key(1), {"v1:4"}},
                        {"a K before the magic", "K" + Key(1) + Key(2), {"v1:4", "v2:4"}},
                        {"header sum", Flipped(Key(1), 23) + Key(2), {"header sum", "v2:4"}},
                        {"payload sum", Flipped(Key(1), 43) + Key(2), {"payload sum", "v2:4"}},
                        {"gap", Gap() + Key(2), {"v2:4"}},
                        {"inside another type", Wire{.type = 0x30, .payload = Key(2)}.Bytes(), {"v2:4"}},
                        {"cut", Key(1) + Key(2).substr(0, 43), {"v1:4", "unfinished"}},
                        {"cut in the magic", Key(1) + "K", {"v1:4", "unfinished"}}});
}

TEST(PacketReader, AppliesTheBounds)
{
    ExpectHoweverSplit(kLivePacketRules,
                       {{"largest frame", Video(kKeyItem + Zeros(496), Zeros(524'288)), {"v1:524288"}},
                        {"frame too large", Video(kKeyItem, Zeros(524'289)) + Key(2), {"length", "v2:4"}},
                        {"empty frame", Video(kKeyItem, ""), {"length"}},
                        {"negative length", Wire{.totalLength = 3}.Bytes(), {"length"}},
                        {"largest audio", Audio(kAudioItem, Zeros(262'144)), {"a1:262144"}},
                        {"audio too large", Audio(kAudioItem, Zeros(262'145)), {"length"}},
                        {"long items", Video(kKeyItem + Zeros(497)) + Audio(Zeros(513)), {"long", "long"}},
                        {"short items", Video(Zeros(15)) + Audio(Zeros(7)), {"short", "short"}},
                        {"first tag", Video(kAudioItem + kKeyItem) + Audio(kKeyItem), {"tag", "tag"}},
                        {"channel", Wire{.channel = 16}.Bytes(), {"channel"}},
                        {"item of no length", Video(kKeyItem + "\x22\0\0"s + Item(0x41, 5)), {"v1:4"}},
                        {"item past the end", Video(kKeyItem + Item(0x41, 5).substr(0, 7)), {"v1:4"}}});
}

TEST(PacketReader, DropsFramesFromABreakInTheSequenceToTheNextKeyFrame)
{
    ExpectHoweverSplit(kLivePacketRules, {{"break",
                                           Key(5) + Delta(7) + Delta(6) + Audio(kAudioItem) + Key(20) + Delta(21),
                                           {"v5:4", "sequence", "sequence", "a1:4", "v20:4", "v21:4"}},
                                          {"wrap", Key(0xFFFFFFFF) + Delta(0), {"v4294967295:4", "v0:4"}},
                                          {"first of all", Delta(1), {"v1:4"}},
                                          {"joined late", Delta(2), {"sequence"}}});
}

TEST(PacketReader, ReplayTakesOnlyAnnouncedPacketsOfTheCurrentTransaction)
{
    const auto lineWithRest = [](size_t length) {
        return "streamId=" + std::string(length - 19, '1') + "&transactionId=12\n";
    };
    const auto old = [](const std::string& payload) {
        return "streamId=5&transactionId=11\n" + Video(kKeyItem, payload);
    };
    ExpectHoweverSplit(
        kReplayPacketRules,
        {{"old", old("x") + kLine + Key(2), {"old", "v2:4"}},
         {"old, ending as a line begins",
          old("s") + kLine + Key(2) + old("streamI") + kLine + Key(3),
          {"old", "v2:4", "old", "v3:4"}},
         {"line without a packet", kLine + kLine + Key(1) + kLine + "K" + kLine + Key(2), {"v1:4", "v2:4"}},
         {"no line", Key(1) + kLine + "x" + Key(2) + kLine + Key(3), {"v3:4"}},
         {"no id", "streamId=5&transactionId=\n" + Key(1) + "streamId=5\n" + Key(2), {}},
         {"long line", lineWithRest(40) + Key(1) + lineWithRest(39) + Key(2), {"v2:4"}},
         {"gaps", kLine + Gap() + kLine + Gap(0x100), {"g1:0", "channel"}},
         {"cut in the line", kLine.substr(0, 12), {"unfinished"}}});
}

TEST(PacketReader, ExportIsMoreLenient)
{
    ExpectHoweverSplit(
        kExportPacketRules,
        {{"unchecked frame", Video(kKeyItem + Item(0x41, 0) + Zeros(600), std::string(600'000, 'x')), {"v1:600000"}},
         {"unknown item",
          Video(kKeyItem + "?", "\0\0\1e"s) + Video(kKeyItem + "?", "e"),
          {"v1:4", "v1:1 (payload sum)"}},
         {"checksum",
          Video(kKeyItem + Item(0x41, 'x'), "x") + Video(kKeyItem + Item(0x41, 'x'), "y"),
          {"v1:1", "v1:1 (payload sum)"}},
         {"damage in a sequence",
          Delta(9) + Wire{.sequence = 10, .items = VideoFormat(false) + Item(0x41, 1)}.Bytes() + Delta(11),
          {"v9:4", "v10:4 (payload sum)", "v11:4"}},
         {"whole line", "streamId=5&transactionId=1\n", {}},
         {"cut in a line", Key(1) + "\r\nstreamId=5&", {"v1:4", "unfinished"}},
         {"beyond 16 MiB", Wire{.totalLength = 40 + (16 << 20) + 1}.Bytes(), {"length"}},
         {"no picture size", Video("") + Video(kKeyItem.substr(0, 9)), {"short", "short"}},
         {"audio", Audio("\x11") + Audio(kAudioItem, "x"), {"a1:4", "payload sum"}},
         {"gaps, with a line or without", Gap() + kLine + Gap(), {"g1:0", "g1:0"}},
         {"sequence", Delta(9) + Key(30) + Delta(32), {"v9:4", "v30:4", "sequence"}}});
}

// The reader notes a video payload's start codes in the pass of its checksum, which reads it a block at a time: each
// must be found wherever it lies in a block, across two, or in the bytes that fill none, and zeros that are no start
// code must not count.
TEST(FrameFormat, FindsTheStartCodesInThePassOfTheChecksum)
{
    const auto plainSum = [](const std::vector<uint8_t>& bytes) {
        uint32_t sum = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            sum += uint32_t{bytes[i]} << i % 4 * 8;
        return sum;
    };
    const auto plainSearch = [](const std::vector<uint8_t>& bytes) {
        constexpr uint8_t kCode[] = {0, 0, 0, 1};
        std::vector<uint32_t> offsets;
        for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), kCode, kCode + 4)) != bytes.end(); at += 4)
            offsets.push_back(static_cast<uint32_t>(at - bytes.begin()));
        return offsets;
    };
    const std::vector<uint8_t> fillers[] = {{0xFF}, {0x00, 0x07}, {0x00, 0x00, 0x03}, {0x00}};
    const std::vector<uint8_t> codes[] = {{0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1}};
    for (const auto& filler : fillers) {
        for (const auto& code : codes) {
            for (size_t size = 0; size < 70; ++size) {
                for (size_t at = 0; at + code.size() <= std::max(size, code.size()); ++at) {
                    std::vector<uint8_t> bytes(size);
                    for (size_t i = 0; i < size; ++i)
                        bytes[i] = filler[i % filler.size()];
                    if (at + code.size() <= size)
                        std::ranges::copy(code, bytes.begin() + static_cast<ptrdiff_t>(at));

                    h264::StartCodeList found;
                    ASSERT_EQ(FramePayloadChecksum(bytes, &found), plainSum(bytes)) << size << ", at " << at;
                    ASSERT_EQ(FramePayloadChecksum(bytes), plainSum(bytes));
                    ASSERT_TRUE(found.IsComplete());
                    ASSERT_THAT(found.Offsets(), testing::ElementsAreArray(plainSearch(bytes)))
                        << size << ", at " << at;
                }
            }
        }
    }

    // A frame of more than the list holds is patched by a search of its own, to the same end.
    std::vector<uint8_t> many;
    for (size_t i = 0; i <= h264::StartCodeList::kCapacity; ++i)
        many.insert(many.end(), {0, 0, 0, 1, 0x41, 9});
    h264::StartCodeList found;
    FramePayloadChecksum(many, &found);
    EXPECT_FALSE(found.IsComplete());
    std::vector<uint8_t> searched = many;
    h264::PatchStartCodes(searched);
    h264::PatchStartCodes(many, &found);
    EXPECT_EQ(many, searched);
}

}  // namespace
}  // namespace tarsk::test
