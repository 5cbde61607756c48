#include "foundation/log/PluginLog.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "foundation/log/Log.h"
#include "foundation/time/SystemTime.h"
#include "foundation/time/Time.h"
#include "support/PluginTest.h"

namespace tarsk {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

struct CoSample {
    void Connect(const std::string& message) { LOG_ERROR("%s", message.c_str()); }
};

class Log : public testing::Test {
protected:
    Log() { fs::create_directories(m_folder); }
    ~Log() override { DestroyPluginLog(); }

    // In the order of their names, which is that of their age.
    std::vector<uintmax_t> FileSizes() const
    {
        std::map<fs::path, uintmax_t> files;
        for (const auto& file : fs::directory_iterator(m_folder))
            files[file] = file.file_size();
        std::vector<uintmax_t> sizes;
        for (const auto& file : files)
            sizes.push_back(file.second);
        return sizes;
    }

    const std::string m_folder = Format("C:\\LogTest%lu_%llu\\", GetCurrentProcessId(), GetTickCount64());
};

TEST_F(Log, WritesOneMaskedLineOfBoundedLength)
{
    test::LogWatcher log(m_folder);
    LOG_ERROR("before there is a log");
    CreatePluginLog({m_folder});
    TARSK_LOG(LogLevel{5}, "no such level");
    EXPECT_THAT(FileSizes(), testing::IsEmpty());

    SetLastError(ERROR_BUSY);
    CoSample().Connect("a?sessionId=12");
    EXPECT_EQ(GetLastError(), DWORD{ERROR_BUSY});
    const std::string line = log.Text();
    const std::regex form(R"(\[Error\]  : \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\], \[PluginLogTest\], )"
                          R"(\[CoSample::Connect\], \[\d+\]\ta\?sessionId=\*\n)");
    EXPECT_TRUE(std::regex_match(line, form)) << line;

    CoSample().Connect(std::string(20000, 'x'));
    EXPECT_EQ(log.Text().size() - line.size(), 10239u);
    EXPECT_THAT(log.Text(), testing::EndsWith("xx\n"));
}

// A line above the log's level is not even formatted: its arguments are not evaluated.
TEST_F(Log, WritesTheLinesUpToItsLevelAndEvaluatesNothingForTheOthers)
{
    test::LogWatcher log(m_folder);
    int evaluated = 0;
    const auto argument = [&] { return ++evaluated, "x"; };
    for (const LogLevel level : {LogLevel::Off, LogLevel::Operate, LogLevel::Warning, LogLevel::Debug}) {
        CreatePluginLog({.directory = m_folder, .level = level});
        LOG_OPERATE("operate %s", argument());
        LOG_ERROR("error %s", argument());
        LOG_WARNING("warning %s", argument());
        LOG_DEBUG("debug %s", argument());
        DestroyPluginLog();
    }
    LOG_ERROR("after the log %s", argument());

    std::vector<std::string> messages;
    for (const std::string& line : log.Lines())
        messages.push_back(line.substr(line.find('\t') + 1));
    EXPECT_THAT(messages, ElementsAre("operate x", "operate x", "error x", "warning x", "operate x", "error x",
                                      "warning x", "debug x"));
    EXPECT_EQ(evaluated, 8);
}

// Lines that convert only texts are put together by hand; the others by printf.
TEST_F(Log, FormatsMessagesAsPrintfDoes)
{
    test::LogWatcher log(m_folder);
    CreatePluginLog({.directory = m_folder, .level = LogLevel::Debug});
    LOG_DEBUG("Live time:%s.", "2026-01-02 03:04:05.006");
    LOG_DEBUG("%s%s, %s", "", "a", "password=b");
    LOG_DEBUG("%s is %d%%, %s", "rate", 5, "sessionId=7");
    LOG_DEBUG("plain");

    std::vector<std::string> messages;
    std::istringstream lines(log.Text());
    for (std::string line; std::getline(lines, line);)
        messages.push_back(line.substr(line.find('\t') + 1));
    EXPECT_THAT(messages, testing::ElementsAre("Live time:2026-01-02 03:04:05.006.", "a, password=*",
                                               "rate is 5%, sessionId=*", "plain"));
}

TEST_F(Log, RotatesBeyondItsSizeAndDeletesTheOldestFile)
{
    // A file's name changes with the second.
    const auto awaitNextSecond = [] {
        client::PumpUntil([second = std::time(nullptr)] { return std::time(nullptr) != second; });
    };
    PluginLog log({.directory = m_folder, .maxFileSize = 10, .maxFiles = 2});
    log.Append("123456");
    awaitNextSecond();
    log.Append("7890");
    EXPECT_THAT(FileSizes(), ElementsAre(10));

    log.Append("123");
    EXPECT_THAT(FileSizes(), ElementsAre(10, 3));
    awaitNextSecond();
    log.Append("12345678");
    EXPECT_THAT(FileSizes(), ElementsAre(3, 8));
}

// Each file has a second's name, and a log may fill several files in one second.
TEST_F(Log, NeverLetsAFilePassItsSizeWithinOneSecond)
{
    PluginLog log({.directory = m_folder, .maxFileSize = 10});
    for (int line = 0; line < 5; ++line)
        log.Append("123456");
    EXPECT_THAT(FileSizes(), ElementsAre(6, 6, 6, 6, 6));
}

TEST_F(Log, CountsTheFilesOfEarlierRunsAndDeletesTheNextOldestWhenTheOldestIsHeld)
{
    const auto create = [&](const char* name, DWORD share) {
        return UniqueKernelHandle(CreateFileA((m_folder + name).c_str(), GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    const auto creationTime = [&](const char* name) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExA((m_folder + name).c_str(), GetFileExInfoStandard, &data);
        return data.ftCreationTime;
    };
    // Another process's current file is the oldest; then comes a file of an earlier run.
    const UniqueKernelHandle held = create("held.log", FILE_SHARE_READ);
    ASSERT_TRUE(client::PumpUntil([&] {
        create("earlier.log", FILE_SHARE_READ);
        const FILETIME first = creationTime("held.log"), second = creationTime("earlier.log");
        if (CompareFileTime(&first, &second) < 0)
            return true;
        DeleteFileA((m_folder + "earlier.log").c_str());
        return false;
    }));

    PluginLog({.directory = m_folder, .maxFiles = 2}).Append("line");
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(m_folder))
        names.push_back(file.path().filename().string());
    EXPECT_THAT(names, testing::UnorderedElementsAre("held.log", testing::StartsWith("Plugin_logfile_")));
}

TEST_F(Log, LeavesAFileToTheLogThatIsWritingIt)
{
    PluginLog first({m_folder}), second({m_folder});
    first.Append("1");
    second.Append("12");
    EXPECT_THAT(FileSizes(), ElementsAre(1, 2));
}

TEST_F(Log, ContinuesAFileOfTheSameName)
{
    // The file of each of the next seconds is there already, so whichever second the log opens in, it finds one.
    const auto start = static_cast<uint32_t>(std::time(nullptr));
    for (uint32_t second = start; second < start + 5; ++second) {
        const SYSTEMTIME time = DateToSystemTime(TimeTToDate(second));
        std::ofstream(Format("%sPlugin_logfile_%04d-%02d-%02d_%02d-%02d-%02d.log", m_folder.c_str(), time.wYear,
                             time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond),
                      std::ios::binary)
            << "earlier\n";
    }
    PluginLog log({m_folder});
    log.Append("first\n");
    log.Append("second\n");

    std::multiset<std::string> contents;
    for (const auto& file : fs::directory_iterator(m_folder))
        contents.insert((std::ostringstream() << std::ifstream(file.path(), std::ios::binary).rdbuf()).str());
    EXPECT_EQ(contents.count("earlier\nfirst\nsecond\n"), 1u);
    EXPECT_EQ(contents.count("earlier\n"), 4u);
}

TEST_F(Log, DropsLinesWithoutAFolderOrWithoutSpace)
{
    PluginLog({.directory = m_folder + "missing\\"}).Append("line");
    PluginLog({.directory = m_folder, .maxFileSize = UINT64_MAX}).Append("line");
    EXPECT_THAT(FileSizes(), testing::IsEmpty());
}

TEST_F(Log, ALineThatMeetsTheShutdownIsWholeOrDropped)
{
    test::LogWatcher log(m_folder);
    {
        const auto write = [](const std::stop_token& stop) {
            while (!stop.stop_requested())
                LOG_DEBUG("a whole line");
        };
        const std::jthread first(write), second(write);
        for (int round = 0; round < 300 || FileSizes().empty(); ++round) {
            CreatePluginLog({.directory = m_folder, .level = LogLevel::Debug});
            std::this_thread::yield();
            DestroyPluginLog();
        }
    }
    std::istringstream lines(log.Text());
    for (std::string line; std::getline(lines, line);)
        ASSERT_TRUE(line.starts_with("[Debug]") && line.ends_with("]\ta whole line")) << line;
}

}  // namespace
}  // namespace tarsk
