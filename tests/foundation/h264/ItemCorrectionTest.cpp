#include "foundation/h264/ItemCorrection.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "foundation/PluginLog.h"
#include "foundation/h264/Syntax.h"
#include "support/LogWatcher.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

std::string MakeLogFolder()
{
    const std::string folder = testing::TempDir() + "h264-" + std::to_string(GetCurrentProcessId()) + "\\";
    std::filesystem::create_directory(folder);
    return folder;
}

class ItemCorrectionTest : public testing::Test {
protected:
    ItemCorrectionTest() { CreatePluginLog({.directory = m_folder}); }
    ~ItemCorrectionTest() override
    {
        DestroyPluginLog();
        std::filesystem::remove_all(m_folder);
    }

    const std::string m_folder = MakeLogFolder();
    LogWatcher m_log{m_folder};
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
    EXPECT_THAT(m_log.Lines(), ElementsAre(EndsWith("\tenc_h264Correct:width=704, height=480.")));
}

TEST_F(ItemCorrectionTest, PatcherLogsSlicesThatContradictTheFrameType)
{
    const std::pair<uint8_t, bool> cases[] = {{0x65, true}, {0x65, false}, {0x61, true}, {0x61, false}, {0x41, true}};
    for (const auto& [header, isKeyFrame] : cases) {
        Bytes frame{0, 0, 0, 1, header, 9};
        PluginPatchVideoNALUDelimiters(frame, isKeyFrame);
        EXPECT_EQ(frame, (Bytes{0, 0, 0, 2, header, 9}));
    }
    EXPECT_THAT(m_log.Lines(), ElementsAre(EndsWith("\traw stream is I frame, but type flag is P frame."),
                                           EndsWith("\traw stream is P frame, but type flag is I frame.")));
}

}  // namespace
}  // namespace tarsk::test
