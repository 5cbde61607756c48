/*
 * Pins the byte layout of an export group and the expansion of G.711 audio. Begin starts a group
 * with its channel and two names, and each append adds a unit of a 36-byte header, a prefix and
 * the data behind the group's 124-byte header. The expected bytes are put together by hand from
 * small pieces, while the audio tables are compared with the output of FFmpeg.
 */
#include "export/ExportGroup.h"

#include <gmock/gmock.h>

namespace tarsk {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Right for ASCII only, as each letter simply gets a zero high byte.
Bytes Utf16(std::string_view text)
{
    Bytes bytes;
    for (const char letter : text)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(letter), 0});
    return bytes;
}

// `size` counts the whole unit: 36 for this header, 6 for the tag and 2 of data make 44.
Bytes UnitHeader(const Bytes& time, uint8_t type, uint8_t frameType, uint8_t size)
{
    return Join({{36, 0}, time, Bytes(16), {type, frameType, 0, 0, size, 0, 0, 0, 0, 0}});
}

TEST(ExportGroup, LaysOutEveryByte)
{
    const Time90k keyTime(Ticks90k(0x0102), QuarterHours(-20), kDstBias);
    // The last byte is twice the quarter hours, plus 1 for summer time: -20 gives 0xD8 and then
    // 0xD9, and 4 gives 0x08.
    const Bytes keyTimeBytes = {2, 1, 0, 0, 0, 0, 0, 0xD9}, laterTimeBytes = {4, 3, 0, 0, 0, 0, 0, 0x08};
    const Bytes tag = {'T', 'a', 'r', 's', 'k', 'K'};

    ExportGroup group;
    // Nothing of this first group may survive the second Begin, neither in the bytes nor in
    // StartTime.
    group.Begin(1, L"Before", L"Before");
    group.AppendVideo(Time90k(Ticks90k(1)), 4, Bytes{9});
    // Both names are one or more letters too long: the first is cut to 16 and the second to 15,
    // with a terminator.
    group.Begin(5, L"Sixteen letters!?", L"A name of twenty ones");
    group.AppendVideo(keyTime, 0xF9, Bytes{0xAA, 0xBB});
    group.AppendVideo(Time90k(Ticks90k(0x0304), QuarterHours(4)), 2, Bytes{0xCC});
    group.AppendAudio(Time90k(Ticks90k(7)), 8000, G711Law::ALaw, Bytes{0xD5, 0x55});

    const Bytes header = Join({{0, 0, 0, 0, 0x45, 0x09, 0x45, 0x09, 124, 0, 3, 1, 0, 0},
                               Bytes(6),
                               Utf16("A name of twent"),
                               {0, 0, 5},
                               Utf16("Sixteen letters!"),
                               Bytes(16),
                               {0x17, 0, 0, 0},
                               laterTimeBytes,
                               {2, 1, 0, 2, 2},
                               Bytes(6)});
    const Bytes key = Join({UnitHeader(keyTimeBytes, 8, 0x05, 44), tag, {0xAA, 0xBB}});
    const Bytes later = Join({UnitHeader(laterTimeBytes, 8, 0x11, 43), tag, {0xCC}});
    // The rate is high byte first (0x1F40 is 8000), but the samples are low byte first: 0xD5
    // expands to 8 and 0x55 to -8.
    const Bytes audio =
        Join({UnitHeader({7, 0, 0, 0, 0, 0, 0, 0}, 12, 2, 48), {0, 0, 0x1F, 0x40, 2, 1, 0xC0, 0}, {8, 0, 0xF8, 0xFF}});
    EXPECT_EQ(Bytes(group.Bytes().begin(), group.Bytes().end()), Join({header, key, later, audio}));
    EXPECT_EQ(group.StartTime(), keyTime);
}

TEST(ExportGroup, GrowsUpToItsLimitAndRefusesMore)
{
    ExportGroup group;
    group.Begin(0, L"", L"");
    // 124 for the group and 42 for the unit leave this much data to reach 64 MiB exactly.
    group.AppendVideo({}, 0, Bytes(kMaxGroupSize - 124 - 42));
    EXPECT_EQ(group.Bytes().size(), 64U << 20);
    EXPECT_THROW(group.AppendAudio({}, 8000, G711Law::MuLaw, Bytes{0}), std::length_error);
}

// Against FFmpeg, for every code.
TEST(G711, ExpandsBothLaws)
{
    std::string codes;
    // Always three octal digits, so that no escape runs into the next: 213 becomes \325.
    for (int code = 0; code < 256; ++code)
        codes += '\\' + std::to_string(code / 64) + std::to_string(code / 8 % 8) + std::to_string(code % 8);

    for (const auto& [law, expand] : {std::pair("alaw", &G711ALawToLinear), std::pair("mulaw", &G711MuLawToLinear)}) {
        const std::string command = "printf '" + codes + "' | ffmpeg -v error -f " + law + " -i - -f s16le -";
        const std::unique_ptr<FILE, decltype(&pclose)> output(popen(command.c_str(), "r"), pclose);
        std::array<int16_t, 256> expected{};
        // One item of 512 bytes, so a short output counts as 0 and fails.
        ASSERT_EQ(std::fread(expected.data(), sizeof expected, 1, output.get()), 1U);
        for (int code = 0; code < 256; ++code)
            EXPECT_EQ(expand(static_cast<uint8_t>(code)), expected.at(code)) << law << ' ' << code;
    }
}

}  // namespace
}  // namespace tarsk
