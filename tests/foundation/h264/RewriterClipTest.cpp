// Real clips, made and judged by FFmpeg.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "foundation/h264/Rewriter.h"
#include "foundation/h264/Syntax.h"

namespace tarsk::test {
namespace {

struct Clip {
    const char* name;
    FrameSize size;
    const char* profile;
    const char* encoderOptions;
    const char* expectedSar;  // "N/A" when the frames are to stay as they are
};

void PrintTo(const Clip& clip, std::ostream* stream)
{
    *stream << clip.name;
}

constexpr int kFrames = 8;

std::string OutputOf(const std::string& command)
{
    FILE* pipe = popen((command + " </dev/null 2>&1").c_str(), "r");
    std::string output;
    for (int c = 0; (c = std::fgetc(pipe)) != EOF;)
        output += static_cast<char>(c);
    EXPECT_EQ(pclose(pipe), 0) << command << '\n' << output;
    return output;
}

// Each part begins with the separator.
std::vector<Bytes> Split(const Bytes& bytes, const Bytes& separator)
{
    std::vector<Bytes> parts;
    for (auto begin = bytes.begin(); begin != bytes.end();) {
        const auto end = std::search(begin + 1, bytes.end(), separator.begin(), separator.end());
        parts.emplace_back(begin, end);
        begin = end;
    }
    return parts;
}

Bytes UnitsOfType(const Bytes& frame, std::initializer_list<int> types)
{
    Bytes units;
    for (const Bytes& unit : Split(frame, {0, 0, 1})) {
        if (unit.size() > 3 && std::ranges::count(types, unit[3] & 0x1F) != 0)
            units = Join({units, unit});
    }
    return units;
}

class H264Clip : public testing::TestWithParam<Clip> {
protected:
    ~H264Clip() override { std::filesystem::remove(m_path); }

    // A fade, so that the encoder has a use for weighted prediction. Each frame begins with a delimiter.
    Bytes Encode(const Clip& clip) const
    {
        OutputOf(Format("ffmpeg -v error -y -f lavfi -i testsrc2=s=%ux%u,fade=in:0:%d -frames %d -pix_fmt yuv420p "
                        "-c:v libx264 -threads 1 -profile:v %s -x264-params aud=1:%s '%s'",
                        clip.size.width, clip.size.height, kFrames, kFrames, clip.profile, clip.encoderOptions,
                        m_path.c_str()));
        std::ifstream file(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // The encoded clip's SPS, up to its VUI, as FFmpeg reads it. It allows gaps in frame_num, so that it can head any
    // frame.
    Bytes SpsWithoutVui() const
    {
        const std::string trace =
            OutputOf("ffmpeg -i '" + m_path + "' -frames 1 -c copy -bsf:v trace_headers -f null -");
        const std::regex element(R"(\] \d+ +(\S+) +([01]+) = )");
        std::string bits;
        for (std::sregex_iterator match(trace.begin(), trace.end(), element), end;
             match != end && match->str(1) != "vui_parameters_present_flag"; ++match) {
            if (match->str(1) == "profile_idc")
                bits.clear();
            bits += match->str(1) == "gaps_in_frame_num_allowed_flag" ? "1" : match->str(2);
        }
        return Nal(0x67, bits + "0");
    }

    void Store(const Bytes& stream) const
    {
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }

    std::string ReportedSar() const
    {
        return OutputOf("ffprobe -v error -show_entries stream=sample_aspect_ratio -of csv=p=0 '" + m_path + "'");
    }

    // A line per picture, and whatever the decoder complains of.
    std::string PictureHashes() const
    {
        const std::string output = OutputOf("ffmpeg -v error -threads 1 -i '" + m_path + "' -f framemd5 -");
        return std::regex_replace(output, std::regex("#.*\n"), "");
    }

private:
    std::string m_path = testing::TempDir() + "tarsk-clip-" + std::to_string(getpid()) + ".h264";
};

TEST_P(H264Clip, ReportsTheSampleAspectRatioAndDecodesToTheSamePictures)
{
    const Clip& clip = GetParam();
    const std::vector<Bytes> frames = Split(Encode(clip), {0, 0, 0, 1, 0x09});
    ASSERT_EQ(frames.size(), kFrames);
    const std::string pictures = PictureHashes();
    ASSERT_EQ(std::ranges::count(pictures, '\n'), kFrames) << pictures;

    // Every frame gets the parameter sets, so that the rewriter meets real P and B slices as well. The second PPS is a
    // decoy: the slices refer to the first.
    const Bytes parameterSets = Join({SpsWithoutVui(), UnitsOfType(frames[0], {8}), Pps({.id = 1})});
    Bytes before, after;
    for (const Bytes& encoded : frames) {
        const Bytes frame = Join({parameterSets, UnitsOfType(encoded, {1, 5})});
        Bytes output(frame.size() + h264::kRewriteHeadroom);
        output.resize(h264::enc_h264Correct({frame, output, h264::SampleAspectRatioOf(clip.size)}).frame.size());
        if (output.empty())
            output = frame;
        before = Join({before, frame});
        after = Join({after, output});
    }

    Store(before);
    EXPECT_EQ(ReportedSar(), "N/A\n");
    Store(after);
    EXPECT_EQ(ReportedSar(), clip.expectedSar + std::string("\n"));
    EXPECT_EQ(PictureHashes(), pictures);
}

const Clip kClips[] = {
    {"Baseline", {704, 576}, "baseline", "slices=3", "12:11"},
    {"BaselineCropped", {176, 120}, "baseline", "keyint=3", "10:11"},
    {"Main", {960, 480}, "main", "bframes=3:b-adapt=0:deblock=6,-6", "2:3"},
    {"MainInterlaced", {704, 288}, "main", "interlaced=1", "6:11"},
    {"High", {352, 288}, "high", "cqm=jvt:bframes=2:b-adapt=0", "12:11"},
    {"HighInterlacedCropped", {704, 240}, "high", "interlaced=1:slices=2", "5:11"},
    {"OtherSizeHasSquarePixels", {200, 150}, "high", "cabac=0", "N/A"},
    {"OtherSizeInterlacedHasSquarePixels", {320, 180}, "high", "interlaced=1", "N/A"},
};

INSTANTIATE_TEST_SUITE_P(, H264Clip, testing::ValuesIn(kClips), testing::PrintToStringParamName());

}  // namespace
}  // namespace tarsk::test
