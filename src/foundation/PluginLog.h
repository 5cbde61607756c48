#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Handle.h"

namespace tarsk {

struct LogSettings {
    std::string directory = "C:\\Ostrel\\PluginLog\\";  // must exist; ends in a backslash
    uint64_t maxFileSize = uint64_t{10} * 1024 * 1024;
    unsigned maxFiles = 10;
};

// The rotating log files. Its caller keeps threads apart.
class PluginLog {
public:
    explicit PluginLog(LogSettings settings) : m_settings(std::move(settings)) {}

    // Drops the line when no file can be opened.
    void Append(std::string_view line);

private:
    void OpenNewLogFile();
    std::vector<WIN32_FIND_DATAA> FindLogFiles() const;
    bool DeleteOldestLogFile() const;

    LogSettings m_settings;
    UniqueKernelHandle m_file;
    uint32_t m_openedAt = 0;  // seconds since 1970
    uint64_t m_fileSize = 0;
    std::optional<size_t> m_fileCount;  // of the folder, counted when the first file is opened
};

// Opens and closes the log that WriteLog writes to. Other threads may be writing meanwhile.
void CreatePluginLog(LogSettings settings = {});
void DestroyPluginLog() noexcept;

}  // namespace tarsk
