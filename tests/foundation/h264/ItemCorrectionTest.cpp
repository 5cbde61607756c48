#include "foundation/h264/ItemCorrection.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "foundation/PluginLog.h"
#include "foundation/h264/Syntax.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

class ItemCorrectionTest : public testing::Test {
protected:
    ItemCorrectionTest()
    {
        std::filesystem::create_directory(m_directory);
        CreatePluginLog({.directory = m_directory});
    }
    ~ItemCorrectionTest() override { std::filesystem::remove_all(m_directory); }

    std::vector<std::string> CloseAndReadLog() const
    {
        DestroyPluginLog();
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory)) {
            std::ifstream file(entry.path());
            for (std::string line; std::getline(file, line);)
                lines.push_back(line);
        }
        return lines;
    }

private:
    std::string m_directory = testing::TempDir() + "h264-" + std::to_string(GetCurrentProcessId()) + "\\";
};

TEST_F(ItemCorrectionTest, CorrectsIntoTheBufferOrLogsAndReturnsTheFrame)
{
    Bytes buffer;
    for (const size_t padding : {0, 100'000, 7}) {
        const Bytes rest = Join({Pps(), Slice(), Bytes(padding, 0x55)});
        Bytes frame = Join({Sps(), rest});
        const std::span corrected = ItemCorrection({960, 576}, frame, buffer);
        EXPECT_EQ(Bytes(corrected.begin(), corrected.end()), Join({Sps({.vui = VuiWithSar(4, 5)}), rest}));
    }

    Bytes slice = Slice();
    const std::span unchanged = ItemCorrection({704, 480}, slice, buffer);
    EXPECT_EQ(unchanged.data(), slice.data());
    EXPECT_EQ(unchanged.size(), slice.size());
    EXPECT_THAT(CloseAndReadLog(), ElementsAre(EndsWith("\tenc_h264Correct:width=704, height=480.")));
}

TEST_F(ItemCorrectionTest, PatcherLogsSlicesThatContradictTheFrameType)
{
    const std::pair<uint8_t, bool> cases[] = {{0x65, true}, {0x65, false}, {0x61, true}, {0x61, false}, {0x41, true}};
    for (const auto& [header, isKeyFrame] : cases) {
        Bytes frame{0, 0, 0, 1, header, 9};
        PluginPatchVideoNALUDelimiters(frame, isKeyFrame);
        EXPECT_EQ(frame, (Bytes{0, 0, 0, 2, header, 9}));
    }
    EXPECT_THAT(CloseAndReadLog(), ElementsAre(EndsWith("\traw stream is I frame, but type flag is P frame."),
                                               EndsWith("\traw stream is P frame, but type flag is I frame.")));
}

}  // namespace
}  // namespace tarsk::test
