#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarsk::test {

// Reads what the plug-in logs from now on. Tests that run at the same time write to the same folder.
class LogWatcher {
public:
    explicit LogWatcher(std::filesystem::path folder = "C:\\Ostrel\\PluginLog");

    std::string Text();
    std::vector<std::string> Lines();

    // Pumps messages meanwhile.
    bool WaitFor(std::string_view part);

private:
    std::filesystem::path m_folder;
    std::map<std::filesystem::path, std::pair<uintmax_t, std::string>> m_files;  // where we began, and what came since
};

}  // namespace tarsk::test
