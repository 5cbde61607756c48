#include "support/LogWatcher.h"

#include <fstream>
#include <sstream>

#include "client/MessagePump.h"

namespace tarsk::test {

LogWatcher::LogWatcher(std::filesystem::path folder) : m_folder(std::move(folder))
{
    for (const auto& file : std::filesystem::directory_iterator(m_folder)) {
        std::error_code deletedMeanwhile;
        m_files[file].first = file.file_size(deletedMeanwhile);
    }
}

std::string LogWatcher::Text()
{
    std::string all;
    for (const auto& file : std::filesystem::directory_iterator(m_folder)) {
        auto& [start, text] = m_files[file];
        std::ifstream input(file.path(), std::ios::binary);
        input.seekg(static_cast<std::streamoff>(start + text.size()));
        text += (std::ostringstream() << input.rdbuf()).str();
        all += text;
    }
    return all;
}

std::vector<std::string> LogWatcher::Lines()
{
    std::vector<std::string> lines;
    std::istringstream text(Text());
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

bool LogWatcher::WaitFor(std::string_view part)
{
    return client::PumpUntil([&] { return Text().find(part) != std::string::npos; });
}

}  // namespace tarsk::test
