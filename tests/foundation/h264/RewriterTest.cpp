/*
 * Feeds the rewriter frames built bit by bit and checks the bytes, the status and the printed
 * reason that come back. Correct wraps each call and gathers all three in an Outcome, in which an
 * empty frame means that the caller keeps its own. Syntax is written as strings of 0 and 1 by
 * helpers such as Ue, Se and U, which Nal, Sps, Pps and Slice turn into units. A typical test
 * changes one field and compares the result with the same units built with the expected VUI.
 */
#include "foundation/h264/Rewriter.h"

#include <gmock/gmock.h>

#include "foundation/h264/Syntax.h"

namespace tarsk::test {
namespace {

using h264::Status;

// Holds a copy of the bytes, because the rewriter's result refers to an output buffer that is gone
// once Correct returns.
struct Outcome {
    Status status;
    Bytes frame;
    std::string printed;
};

// The output is the frame's size plus the headroom, so a test can pass a smaller headroom to find
// the limit. The rewriter prints its reasons to stdout, hence the capture around the call; it has
// to be ended before the next one starts.
Outcome Correct(const Bytes& frame, h264::AspectRatio sar = {12, 11}, size_t headroom = h264::kRewriteHeadroom)
{
    Bytes output(frame.size() + headroom);
    testing::internal::CaptureStdout();
    const auto result = h264::enc_h264Correct({frame, output, sar});
    return {result.status, {result.frame.begin(), result.frame.end()}, testing::internal::GetCapturedStdout()};
}

// Turns the start code 00 00 00 01 into 00 00 01 and leaves the rest alone.
Bytes WithShortStartCode(Bytes unit)
{
    unit.erase(unit.begin());
    return unit;
}

// Repeat("10", 2) gives "1010". The count must not be negative, or the recursion would not reach
// its end at 0.
std::string Repeat(const std::string& bits, int times)
{
    return times == 0 ? "" : bits + Repeat(bits, times - 1);
}

// Has the ratio that Correct passes by default, so it is what an SPS should gain when a test names
// no ratio.
const std::string kVui = VuiWithSar(12, 11);
// The fields that high profiles add to an SPS: chroma format 1, which is 4:2:0, both bit depths at
// 8, and two flags unset.
const std::string k420 = Ue(1) + Ue(0) + Ue(0) + "00";
const Bytes kSei = Nal(0x06, U(24, 0x0601C4));
const Bytes kDelimiter = Nal(0x09, "000");

TEST(H264Rewriter, AppendsTheVuiWhereverTheSpsEndsAndEscapesIt)
{
    // The SPS grows a bit at a time, and both it and the ratio hold runs of zeros that need escaping.
    for (int bits = 0; bits < 16; ++bits) {
        // Ue(7) to Ue(14) all take seven bits and Se(0) is a single 1, so each step adds exactly
        // one bit and eight steps try every position within a byte. Se(1 << 28) starts with 29
        // zeros, which forces escape bytes into the SPS itself.
        SpsSyntax sps{.picOrderCnt =
                          Ue(1) + "1" + Se(1 << 28) + Se(0) + Ue(7 + bits % 8) + Repeat(Se(0), 7 + bits % 8)};
        // 0x8000 and 1 put 30 zeros in a row inside the ratio, and 3 and 1 put them elsewhere, so
        // the appended part needs escaping too, at changing bit offsets.
        const h264::AspectRatio sar{static_cast<uint16_t>(bits < 8 ? 0x8000 : 3), 1};
        const Bytes frame = Join({Sps(sps), Pps(), Slice()});
        sps.vui = VuiWithSar(sar.width, sar.height);
        EXPECT_EQ(Correct(frame, sar).frame, Join({Sps(sps), Pps(), Slice()})) << bits;
    }
}

// Many an encoder writes a VUI with the timing alone.
TEST(H264Rewriter, SetsTheRatioInAVuiThatLacksOneAndKeepsItsOtherFields)
{
    // In order: three optional parts absent, timing present with 1 and 50 at a fixed rate, and
    // four more flags unset. The "10" put before it says that there is a VUI but no ratio in it.
    const std::string afterRatio = "000" + ("1" + U(32, 1) + U(32, 50) + "1") + "0000";
    const Bytes rest = Join({Pps(), Slice()});
    const Outcome outcome = Correct(Join({Sps({.vui = "10" + afterRatio}), rest}));
    // 255 announces a ratio written out as two 16-bit numbers instead of one from the standard's
    // table.
    EXPECT_EQ(outcome.frame, Join({Sps({.vui = "11" + U(8, 255) + U(16, 12) + U(16, 11) + afterRatio}), rest}));
    EXPECT_EQ(Correct(outcome.frame).status, Status::VuiPresent);
}

TEST(H264Rewriter, KeepsEveryParameterSetAndAllThatFollowsThem)
{
    const Bytes extension = Nal(0x6D, Ue(0) + Ue(0) + "0");
    const Bytes ownVui = Sps({.id = 2, .vui = VuiWithSar(1, 1)});
    const Bytes emptyUnits{0, 0, 1, 0, 0, 0, 1};
    // The tail starts behind the last parameter set and has to come through byte for byte, with
    // its stray zeros, its short start code and the bare start code at its end.
    const Bytes tail =
        Join({{0, 0}, kSei, Slice(), WithShortStartCode(Slice({.firstMb = 9, .ppsId = 255})), {0, 0, 1}});

    const Outcome outcome = Correct(Join({{0xFF},
                                          kDelimiter,
                                          Sps(),
                                          extension,
                                          kSei,
                                          WithShortStartCode(Pps()),
                                          emptyUnits,
                                          ownVui,
                                          Pps({.id = 255, .spsId = 2}),
                                          Sps({.id = 31}),
                                          tail}));

    // Ahead of the last parameter set only parameter sets and the SPS extension are kept; the
    // stray byte, delimiter, SEI and empty units go. The PPS comes out with a long start code, and
    // the SPS that has its own ratio stays as it was.
    EXPECT_EQ(outcome.frame, Join({Sps({.vui = kVui}), extension, Pps(), ownVui, Pps({.id = 255, .spsId = 2}),
                                   Sps({.id = 31, .vui = kVui}), tail}));
    EXPECT_EQ(outcome.printed, "");
}

TEST(H264Rewriter, HeadroomHoldsAllParameterSetsAndLessIsNeverOverrun)
{
    Bytes frame;
    // 32 SPS and 256 PPS are all that the id ranges allow. Short start codes make the growth
    // largest, since the units are written back with long ones.
    for (int id = 0; id < 32; ++id)
        frame = Join({frame, WithShortStartCode(Sps({.id = id}))});
    for (int id = 0; id < 256; ++id)
        frame = Join({frame, WithShortStartCode(Pps({.id = id}))});

    const size_t growth = Correct(frame).frame.size() - frame.size();
    ASSERT_LE(growth, h264::kRewriteHeadroom);
    // The growth measured with full headroom must be just enough, and a single byte less must be
    // refused instead of written past the end.
    EXPECT_EQ(Correct(frame, {12, 11}, growth).status, Status::Ok);
    EXPECT_EQ(Correct(frame, {12, 11}, growth - 1).status, Status::BadContext);
    EXPECT_EQ(h264::enc_h264Correct({.frame = frame}).status, Status::BadContext);
    EXPECT_EQ(h264::enc_h264Correct({.output = frame}).status, Status::BadContext);
}

TEST(H264Rewriter, LeavesAFrameAloneWhenItHasNothingToCorrect)
{
    // Ue(1) announces one entry more than its value, hence the two repeated entries.
    const std::string hrd = "1" + Ue(1) + U(8, 0x46) + Repeat(Ue(900) + Ue(70) + "0", 2) + U(20, 0xBDEF8);
    // Turns on every optional part of a VUI, so that the parser has to step through all of them to
    // find the end of the SPS.
    const std::string fullVui = "11" + U(8, 255) + U(32, 0x10001) + "10" + "11010" + "1" + U(24, 0x010101) + "1" +
                                Ue(1) + Ue(2) + "1" + U(32, 1) + U(32, 50) + "1" + hrd + hrd + "00" + "11" +
                                Repeat(Ue(2), 6);
    // The status tells apart frames that all come back empty: Ok means nothing to do, whereas the
    // other two name what stopped the rewriter. A ratio of 0:0 stands for a size that has none.
    const struct {
        const char* name;
        Bytes frame;
        Status status;
        h264::AspectRatio sar = {12, 11};
    } cases[] = {
        {"no start code", {1, 2, 3}, Status::Ok},
        {"no PPS", Sps(), Status::Ok},
        {"square pixels of a size without a ratio", Join({Sps(), Pps(), Slice()}), Status::Ok, {0, 0}},
        {"VUI", Join({Sps({.vui = fullVui}), Pps(), Slice()}), Status::VuiPresent},
        {"slice first", Join({Slice(), Sps(), Pps()}), Status::SliceBeforeSps},
    };
    for (const auto& [name, frame, status, sar] : cases) {
        SCOPED_TRACE(name);
        const Outcome outcome = Correct(frame, sar);
        EXPECT_EQ(outcome.status, status);
        EXPECT_THAT(outcome.frame, testing::IsEmpty());
        EXPECT_EQ(outcome.printed, "");
    }
    // Without its last bit the final Ue(2), 011, becomes 01 and takes the stop bit as its third.
    // All fields then seem complete, but no stop bit is left, and that must count as bad syntax.
    EXPECT_EQ(Correct(Sps({.vui = fullVui.substr(0, fullVui.size() - 1)})).status, Status::BadSyntax);
}

TEST(H264Rewriter, RefusesWhatItCannotVouchForAndSaysWhy)
{
    const auto badSps = [](const std::string& why) { return why + "\nParse sps fail\n"; };
    const auto badPps = [](const std::string& why) { return why + "\nParse pps fail\n"; };
    const auto badSlice = [](const std::string& why) { return why + "\nParse slice header fail\n"; };
    // Such a PPS is read without complaint and turned down only when a slice refers to it, so the
    // reason is followed by a line about the reference and then by the slice header's own.
    const auto unusablePps = [&](const std::string& why) {
        return badSlice(why + "\nPPS referenced in slice header is invalid");
    };
    const auto withPps = [](int profile, const PpsSyntax& pps) {
        return Join({Sps({.profile = profile, .highFields = profile >= 100 ? k420 : ""}), Pps(pps), Slice()});
    };
    const auto withSlice = [](const Bytes& slice) { return Join({Sps(), Pps(), slice}); };
    const std::string onlyYuv420 = badSps("Only support 8-bit 4:2:0 format");

    // Each case breaks one rule, and the text is compared to the letter, blank lines included.
    // 0x94 is 10010100 in binary: the forbidden bit is set and the low five bits give type 20.
    // 0x05 is an IDR slice whose reference bits are 0.
    const std::pair<Bytes, std::string> cases[] = {
        {Nal(0x94, "1"), "forbidden_zero_bit (0) and  nal_unit_type(20)\n\nParse Nal fail\n"},
        {Slice({.header = 0x05}), "IDR nal with nal_ref_idc(0)\nParse Nal fail\n"},
        {Sps({.vui = ""}), "Parse sps fail\n"},
        {Sps({.log2MaxFrameNumMinus4 = 13}), "Parse sps fail\n"},
        {Sps({.id = 32}), badSps("Invalid sps id: 32")},
        {Sps({.profile = 67}), badSps("Invalid profile: 67")},
        {Sps({.profile = 44, .highFields = Ue(3) + "0" + Ue(0) + Ue(0) + "01" + U(12, 0)}), onlyYuv420},
        {Sps({.profile = 110, .highFields = Ue(1) + Ue(0) + Ue(2) + "00"}), onlyYuv420},
        {Sps({.profile = 244, .highFields = Ue(1) + Ue(0) + Ue(0) + "10"}), onlyYuv420},
        {Sps({.picOrderCnt = Ue(3)}), badSps("Invalid poc type(3)")},
        {Sps({.widthInMbs = 512}), badSps("Invalid Dimension(512x36)")},
        {Sps({.profile = 66, .interlaced = true}), badSps("Interlace is not support for BASELINE")},
        {Sps({.vui = "100001" + U(32, 0) + U(32, 50) + "10000"}),
         badSps("sps->num_units_in_tick: 0\ndecode_vui_parameters fail")},
        {withPps(77, {.id = 256}), badPps("INvalid pps_id")},
        {withPps(77, {.spsId = 32}), badPps("Invalid sps_id(32) referenced in pps")},
        {withPps(77, {.spsId = 1}), badPps("Sps referenced in pps is invalid")},
        {withPps(66, {.sliceGroups = Ue(1) + Ue(6) + Ue(0xFFFFFFFE)}), "Parse pps fail\n"},
        {withPps(77, {.references = 33}), unusablePps("Invalid reference count(33, 1)")},
        {withPps(66, {.cabac = true}), unusablePps("CABAC is not valid for BASELINE")},
        {withPps(66, {.weighted = "010"}), unusablePps("Weighted predition is invalid for BASELINE")},
        {withPps(66, {.highFields = "00" + Se(1)}), unusablePps("Invalid syntax for BASELINE")},
        {withPps(77, {.highFields = "10" + Se(0)}), unusablePps("Invalid syntax for MAIN")},
        {withPps(77, {.sliceGroups = Ue(2) + Ue(1)}), unusablePps("Invalid num_slice_groups_minus1(2) for MAIN")},
        {withPps(100, {.redundant = true}), unusablePps("Invalid redundant_pic_cnt_present(1) for HP")},
        {withSlice(Nal(0x65, Ue(0) + Ue(7) + Ue(0) + "00")), "Parse slice header fail\n"},
        {withSlice(Slice({.type = 10})), badSlice("slice type too large")},
        {withSlice(Slice({.type = 4})), badSlice("slice_type(4) not supported")},
        {withSlice(Slice({.type = 5})), badSlice("IDR Nal containing Non-IDR slice")},
        {withSlice(Slice({.ppsId = 256})), "pps_id out of rangeParse slice header fail\n"},
        {withSlice(Slice({.ppsId = 1})), badSlice("PPS referenced in slice header is invalid")},
        {withSlice(Slice({.qp = 52})), badSlice("QP out of range")},
        {withSlice(Slice({.qp = -1})), badSlice("QP out of range")},
        {withSlice(Slice({.beta = -14})), badSlice("Invalid slice_alpha_c0_offset(12), slice_beta_offset(-14)")},
        {withSlice(Join({Slice(), Slice({.header = 0x61, .firstMb = 9})})), "Frame containing both idr and non-idr\n"},
    };
    for (const auto& [frame, printed] : cases) {
        SCOPED_TRACE(printed);
        const Outcome outcome = Correct(frame);
        EXPECT_LT(outcome.status, Status::Ok);
        EXPECT_THAT(outcome.frame, testing::IsEmpty());
        EXPECT_EQ(outcome.printed, printed);
    }
}

TEST(H264Rewriter, JudgesOneFrameOrTwoFieldsAndCopiesTheRest)
{
    // In an interlaced stream "0" marks a whole frame, "10" a top field and "11" a bottom field.
    const auto intra = [](int frameNum, const std::string& field) {
        return Slice({.header = 0x61, .frameNum = frameNum, .field = field, .middle = "0"});
    };
    // Serves as a probe: it is refused for its type if its header is judged, so a quiet success
    // shows that the rewriter had stopped parsing before it.
    const Bytes broken = Slice({.type = 10});
    // A whole frame or two matching fields complete the picture, and what follows is copied. After
    // a single field the next slice is still judged. If that is a whole frame, its frame_num has
    // to move on: 5 to 6 passes, while 5 to 4 and 15 to 15 are refused.
    const struct {
        Bytes slices;
        bool rewritten;
        std::string printed;
    } cases[] = {
        {Join({intra(1, "0"), broken}), true, "Unexpected more data in current frame\n"},
        {Join({intra(0, "0"), Sps({.id = 32})}), true, "nal_unit_type (7) should precede the VCL NAL\n"},
        {Join({Slice({.field = "10"}), intra(0, "11"), broken}), true, ""},
        {Join({intra(5, "10"), broken}), false, "slice type too large\n"},
        {Join({intra(5, "10"), intra(6, "0")}), true, ""},
        // The first picture may begin anywhere, as at a recovery point; each of its slices says so.
        {Join({intra(9, "0"), Slice({.header = 0x61, .firstMb = 9, .frameNum = 9, .field = "0", .middle = "0"})}), true,
         ""},
        {Join({intra(5, "10"), intra(4, "0")}), false, "ERROR: frame_num start from 4, prev_frame_num(5)\n"},
        {Join({intra(15, "10"), intra(15, "0")}), false, "ERROR: frame_num start from 15, prev_frame_num(15)\n"},
    };
    for (const auto& [slices, rewritten, printed] : cases) {
        const Outcome outcome = Correct(Join({Sps({.interlaced = true}), Pps(), slices}));
        EXPECT_EQ(outcome.frame, rewritten ? Join({Sps({.interlaced = true, .vui = kVui}), Pps(), slices}) : Bytes{});
        // A message alone does not mean refusal: the first two cases print one and are rewritten
        // all the same. Only a refusal adds the line about the slice header.
        EXPECT_EQ(outcome.printed, rewritten ? printed : printed + "Parse slice header fail\n");
    }
}

// A parser that slipped by one bit would not find the bad offset at the very end of the slice header.
TEST(H264Rewriter, FollowsSyntaxThatTheTestEncoderNeverWrites)
{
    // Eight lists, each led by a flag. The second stops early: scales start at 8, so 120 leads to
    // 128, and -128 then leads to 0, which ends the list after two of its 16 values. The seventh
    // is an 8x8 list and has 64.
    const std::string matrix = "1" + Repeat(Se(3), 16) + "1" + Se(120) + Se(-128) + "00001" + Repeat(Se(1), 64) + "0";
    const std::string weights = "1" + Se(40) + Se(-3) + "1" + Repeat(Se(9), 4);
    const std::string modification = "1" + Ue(0) + Ue(4) + Ue(2) + Ue(7) + Ue(3);
    // The operations differ in length: 1 and 6 take one value, 3 takes two, 5 none, and 0 ends the
    // list.
    const std::string marking = "1" + Ue(1) + Ue(8) + Ue(3) + Ue(8) + Ue(9) + Ue(5) + Ue(6) + Ue(8) + Ue(0);
    // Ue(2) makes three slice groups, so the interleaved map has three run lengths, the foreground
    // map two pairs of corners and the explicit map two bits for each of its five units.
    const auto grouped = [](const std::string& map) {
        return PpsSyntax{.sliceGroups = Ue(2) + map, .redundant = true};
    };
    // The Ue(4) is the redundant picture count, which a slice header holds only because grouped
    // sets the matching flag in the PPS.
    const SliceSyntax redundant{.middle = Ue(0) + Ue(4) + "00"};
    // The B slice overrides the counts to two references in one list and one in the other, hence
    // weights, "00" for a reference without any, and weights again. The monochrome slice has no
    // chroma flags: "01" skips its first reference and gives the second a luma weight.
    struct {
        const char* name;
        SpsSyntax sps;
        PpsSyntax pps;
        SliceSyntax slice;
    } cases[] = {
        {"scaling matrices",
         {.profile = 100, .highFields = Ue(1) + Ue(0) + Ue(0) + "01" + matrix},
         {.highFields = "11" + matrix + Se(2)}},
        {"picture order type 1",
         {.picOrderCnt = Ue(1) + "0" + Se(-3) + Se(2) + Ue(2) + Se(5) + Se(6)},
         {.bottomFieldOrder = true},
         {.middle = Ue(0) + Se(7) + Se(-7) + "00"}},
        {"interleaved groups", {.profile = 66}, grouped(Ue(0) + Repeat(Ue(20), 3)), redundant},
        {"foreground groups", {.profile = 66}, grouped(Ue(2) + Repeat(Ue(20), 4)), redundant},
        {"changing groups", {.profile = 66}, grouped(Ue(4) + "1" + Ue(20)), redundant},
        {"explicit groups", {.profile = 88}, grouped(Ue(6) + Ue(4) + Repeat("10", 5)), redundant},
        {"weighted B slice",
         {},
         {.cabac = true, .weighted = "001"},
         {.header = 0x21,
          .type = 1,
          .middle = "11" + Ue(1) + Ue(0) + modification + modification + Ue(5) + Ue(5) + weights + "00" + weights +
                    marking + Ue(2)}},
        {"weighted monochrome P slice",
         {.profile = 100, .highFields = Ue(0) + Ue(0) + Ue(0) + "00"},
         {.references = 2, .weighted = "100"},
         {.header = 0x01, .type = 0, .middle = "00" + Ue(5) + "01" + Se(40) + Se(-3)}},
    };
    for (auto& [name, sps, pps, slice] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Correct(Join({Sps(sps), Pps(pps), Slice(slice)})).frame, testing::Not(testing::IsEmpty()));
        // The same syntax with only the offset out of range must now fail with exactly these two
        // values, which a parser can read only if it consumed every earlier field at its right
        // length.
        slice.alpha = 14;
        EXPECT_THAT(Correct(Join({Sps(sps), Pps(pps), Slice(slice)})).printed,
                    testing::StartsWith("Invalid slice_alpha_c0_offset(14), slice_beta_offset(-12)\n"));
    }
}

}  // namespace
}  // namespace tarsk::test
