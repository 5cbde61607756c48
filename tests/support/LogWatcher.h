#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/Handle.h"

namespace tarsk::test {

// Reads what the plug-in logs from now on. Tests that run at the same time write to the same folder.
//
// The watcher holds each file that it reads from open. A process that keeps its ten files then deletes another, and
// no file of the same name can take the place of one that has been read in part.
class LogWatcher {
public:
    explicit LogWatcher(std::filesystem::path folder = "C:\\Ostrel\\PluginLog");

    std::string Text();
    std::vector<std::string> Lines();

    // What this process's plug-in wrote from the first line of its run on, in the file that the run began, which no
    // other process writes to while the plug-in holds it. Empty until that line comes.
    std::string TextOfThisProcess();

    // Pumps messages meanwhile.
    bool WaitFor(std::string_view part);

private:
    struct File {
        UniqueKernelHandle handle;  // null while the file could not be opened
        uint64_t start = 0;         // its size when the watch began
        std::string text;           // what came since
    };

    File& Watch(const std::filesystem::path& path);
    void Read();

    std::filesystem::path m_folder;
    std::map<std::filesystem::path, File> m_files;
};

}  // namespace tarsk::test
