#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Handle.h"
#include "foundation/log/Log.h"

namespace tarsk {

// A line for each frame would fill the log's files within minutes, so the lines that only debugging needs are off.
inline constexpr LogLevel kDefaultLogLevel = LogLevel::Warning;

struct LogSettings {
    std::string directory = "C:\\Ostrel\\PluginLog\\";  // must exist; ends in a backslash
    uint64_t maxFileSize = uint64_t{10} * 1024 * 1024;
    unsigned maxFiles = 10;
    LogLevel level = kDefaultLogLevel;  // the highest level that is written
};

// The level that an administrator set as the DWORD LogLevel of HKLM\SOFTWARE\Ostrel\TarskProxy, else the default:
// 0 writes nothing, 4 and above every line.
LogLevel ConfiguredLogLevel() noexcept;

// The rotating log files. Its caller keeps threads apart.
class PluginLog {
public:
    using File = std::shared_ptr<const UniqueKernelHandle>;

    explicit PluginLog(LogSettings settings) : m_settings(std::move(settings)) {}

    // The file that a line of this length is to be written to, which is counted as written; null when no file can
    // take it without passing the greatest size. The write itself needs no lock, so that threads that log much do not
    // wait for each other's writes: the system writes each line whole at the end of the file, and the file stays open
    // while it is written to.
    File Reserve(size_t length);
    static void Write(const File& file, std::string_view line) noexcept;

    // Both at once.
    void Append(std::string_view line) { Write(Reserve(line.size()), line); }

private:
    void OpenNewLogFile();
    std::vector<WIN32_FIND_DATAA> FindLogFiles() const;
    bool DeleteOldestLogFile() const;

    LogSettings m_settings;
    std::shared_ptr<UniqueKernelHandle> m_file;
    uint32_t m_nameSecond = 0;  // of the current file's name, in seconds since 1970
    uint64_t m_fileSize = 0;
    std::optional<size_t> m_fileCount;  // of the folder, counted when the first file is opened
};

// Opens and closes the log that WriteLog writes to. Other threads may be writing meanwhile.
void CreatePluginLog(LogSettings settings = {});
void DestroyPluginLog() noexcept;

}  // namespace tarsk
