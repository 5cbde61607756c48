/*
 * Checks the step between a recorder's frame and the rewriter: ItemCorrection returns either a
 * corrected copy in the caller's buffer or the frame itself, and the plugin log tells which
 * failures count. The fixture opens a log in a folder of its own, and LogWatcher reads back the
 * lines. The patcher that alters start codes in place is judged by the same log.
 */
#include "foundation/h264/ItemCorrection.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "foundation/h264/Syntax.h"
#include "foundation/log/PluginLog.h"
#include "support/LogWatcher.h"

namespace tarsk::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;

// A log folder of this program's own, removed when nothing holds its files any more.
struct LogFolder {
    LogFolder() { std::filesystem::create_directory(path); }
    ~LogFolder() { std::filesystem::remove_all(path); }

    // The process id keeps test programs that run side by side out of each other's folder. As a
    // member, the path is ready before the constructor's body uses it.
    const std::string path = testing::TempDir() + "h264-" + std::to_string(GetCurrentProcessId()) + "\\";
};

class CorrectedItems : public testing::Test {
protected:
    CorrectedItems() { CreatePluginLog({.directory = m_folder.path}); }
    ~CorrectedItems() override { DestroyPluginLog(); }

    // The folder comes first so that it is destroyed last: the fixture's destructor closes the
    // log, then the watcher goes, and only then are the files removed.
    const LogFolder m_folder;
    LogWatcher m_log{m_folder.path};
};

TEST_F(CorrectedItems, CorrectsEverySpsOfAnAnalogueSizeIntoTheBuffer)
{
    // Encoders repeat the SPS in front of I pictures that the recorder does not take for key frames.
    const Bytes recoveryPoint = Slice({.header = 0x61, .frameNum = 3, .middle = "0"});
    Bytes buffer;
    // The buffer is shared by all rounds, so it has to grow for the large frame and then serve a
    // small one without leaving old bytes in the result.
    for (const size_t padding : {0, 100'000, 7}) {
        for (const bool isKeyFrame : {true, false}) {
            const Bytes rest = Join({Pps(), isKeyFrame ? Slice() : recoveryPoint, Bytes(padding, 0x55)});
            Bytes frame = Join({Sps(), rest});
            const std::span corrected = ItemCorrection({960, 576}, frame, isKeyFrame, buffer);
            EXPECT_EQ(Bytes(corrected.begin(), corrected.end()), Join({Sps({.vui = VuiWithSar(4, 5)}), rest}));
        }
    }
    EXPECT_THAT(m_log.Lines(), IsEmpty());
}

TEST_F(CorrectedItems, ReturnsTheFrameItselfAndLogsOnlyAKeyFrameThatItCouldNotCorrect)
{
    struct {
        const char* name;
        FrameSize size;
        bool isKeyFrame;
        Bytes frame;
    } cases[] = {
        {"a key frame without an SPS", {704, 480}, true, Slice()},
        {"a frame without an SPS", {704, 480}, false, Slice({.header = 0x41})},
        {"a frame whose SPS has a VUI", {704, 480}, false, Join({Sps({.vui = VuiWithSar(1, 1)}), Pps(), Slice()})},
        {"square pixels", {1280, 720}, true, Join({Sps(), Pps(), Slice()})},
    };
    Bytes buffer;
    for (auto& [name, size, isKeyFrame, frame] : cases) {
        SCOPED_TRACE(name);
        const std::span unchanged = ItemCorrection(size, frame, isKeyFrame, buffer);
        // Equal addresses show that the frame was handed back and not copied.
        EXPECT_EQ(unchanged.data(), frame.data());
        EXPECT_EQ(unchanged.size(), frame.size());
    }
    // Only the first case logs. Square pixels need no correction even in a key frame, and the
    // other two are not key frames.
    EXPECT_THAT(m_log.Lines(), ElementsAre(EndsWith("\tenc_h264Correct:width=704, height=480.")));
}

TEST_F(CorrectedItems, PatcherLogsSlicesThatContradictTheFrameType)
{
    // The low five bits give the unit type: 0x65 is an IDR slice, 0x61 and 0x41 are not. 0x61
    // passes with either flag, so just the second and the last pair contradict each other.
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
