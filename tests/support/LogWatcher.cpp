/*
 * Follows the files of a log folder and gathers what is appended to them. The constructor notes
 * the size of each file that it can open, so that older content is skipped, while a file that
 * turns up later is read from its beginning. Each query first has Read list the folder again and
 * add the new bytes to the text kept for each file, so a repeated query returns the earlier text
 * too.
 */
#include "support/LogWatcher.h"

#include <array>
#include <sstream>

#include "client/MessagePump.h"

namespace tarsk::test {

LogWatcher::LogWatcher(std::filesystem::path folder) : m_folder(std::move(folder))
{
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        File& file = Watch(entry);
        LARGE_INTEGER size{};
        if (file.handle && GetFileSizeEx(file.handle.Get(), &size))
            file.start = static_cast<uint64_t>(size.QuadPart);
    }
}

LogWatcher::File& LogWatcher::Watch(const std::filesystem::path& path)
{
    // A file that was gone before it could be opened may since have been made anew, and is then read from its start.
    File& file = m_files[path];
    if (!file.handle) {
        // The share mode lets writers go on but leaves out FILE_SHARE_DELETE, which is what keeps
        // a watched file from being deleted or renamed.
        file = {.handle = UniqueKernelHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))};
    }
    return file;
}

void LogWatcher::Read()
{
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        File& file = Watch(entry);
        if (!file.handle)
            continue;
        // The length of the text doubles as the read position: a file of 500 bytes at the start
        // with 120 gathered since goes on at 620. The text must therefore hold the raw bytes, with
        // nothing cut or converted.
        LARGE_INTEGER offset{.QuadPart = static_cast<LONGLONG>(file.start + file.text.size())};
        SetFilePointerEx(file.handle.Get(), offset, nullptr, FILE_BEGIN);
        std::array<char, 64 * 1024> chunk;
        for (DWORD count = 0;
             ReadFile(file.handle.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &count, nullptr) && count > 0;)
            file.text.append(chunk.data(), count);
    }
}

std::string LogWatcher::Text()
{
    Read();
    std::string all;
    // The files follow each other by path, not by the time of their lines.
    for (const auto& [path, file] : m_files)
        all += file.text;
    return all;
}

std::string LogWatcher::TextOfThisProcess()
{
    Read();
    const std::string mark = "(process " + std::to_string(GetCurrentProcessId()) + ")";
    for (const auto& [path, file] : m_files) {
        // The mark may stand in the middle of its line, so the text is taken from the line break
        // before it. Without one, npos + 1 is 0 and the whole text is returned.
        const size_t found = file.text.find(mark);
        if (found != std::string::npos)
            return file.text.substr(file.text.rfind('\n', found) + 1);
    }
    return {};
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
    // Text that came between the start of the watch and this call counts as well.
    return client::PumpUntil([&] { return Text().find(part) != std::string::npos; });
}

}  // namespace tarsk::test
