#include "foundation/log/PluginLog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "foundation/Sync.h"
#include "foundation/log/Log.h"
#include "foundation/log/Secrets.h"
#include "foundation/time/SystemTime.h"

namespace tarsk {
namespace {

constexpr size_t kMaxLineSize = 10240;  // with the newline and a terminating zero
constexpr uint32_t kMaxNamesTried = 60;
constexpr std::array kLabels = {"[Operate]", "[Error]  ", "[Warning]", "[Debug]  "};

constexpr char kSettingsKey[] = "SOFTWARE\\Ostrel\\TarskProxy";
constexpr char kLevelValue[] = "LogLevel";

CCriticalSection g_lock;
std::optional<PluginLog> g_log;

// "src/device/Relay.cpp" gives "Relay".
std::string_view SourceName(std::string_view path)
{
    path.remove_prefix(path.find_last_of("/\\") + 1);
    return path.substr(0, path.find('.'));
}

// "virtual HRESULT tarsk::{anonymous}::CoRelay::SetState(VARIANT_BOOL)" gives "CoRelay::SetState".
std::string_view MethodName(std::string_view signature)
{
    signature = signature.substr(0, signature.find('('));
    signature.remove_prefix(signature.find_last_of(' ') + 1);
    for (const std::string_view scope : {"tarsk::", "{anonymous}::"}) {
        if (signature.starts_with(scope))
            signature.remove_prefix(scope.size());
    }
    return signature;
}

// Writes by hand what printf would take longest over: every frame of a stream writes a few lines.
class LineWriter {
public:
    explicit LineWriter(std::span<char> line) noexcept : m_line(line) {}

    LineWriter& operator<<(std::string_view text) noexcept
    {
        const size_t count = std::min(text.size(), m_line.size() - m_length);
        std::copy_n(text.data(), count, m_line.data() + m_length);
        m_length += count;
        return *this;
    }

    // At least `width` digits, with leading zeros.
    LineWriter& Number(unsigned value, size_t width) noexcept
    {
        std::array<char, 10> digits;
        size_t count = 0;
        do {
            digits[digits.size() - ++count] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || count < width);
        return *this << std::string_view(digits.end() - count, count);
    }

    size_t Length() const noexcept { return m_length; }

private:
    std::span<char> m_line;
    size_t m_length = 0;
};

// "[Debug]  : [2026-01-02 03:04:05.006], [Relay], [CoRelay::SetState], [42]\t". Returns its length.
size_t FormatHeader(std::span<char> line, LogLevel level, const LogSite& where) noexcept
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    LineWriter header(line);
    header << kLabels[static_cast<size_t>(level) - 1] << ": [";
    header.Number(now.wYear, 4) << "-";
    header.Number(now.wMonth, 2) << "-";
    header.Number(now.wDay, 2) << " ";
    header.Number(now.wHour, 2) << ":";
    header.Number(now.wMinute, 2) << ":";
    header.Number(now.wSecond, 2) << ".";
    header.Number(now.wMilliseconds, 3) << "], [" << SourceName(where.file) << "], [" << MethodName(where.function)
                                        << "], [";
    header.Number(where.line, 1) << "]\t";
    return header.Length();
}

bool HasOnlyTextConversions(const char* format) noexcept
{
    for (const char* sign = std::strchr(format, '%'); sign; sign = std::strchr(sign + 2, '%')) {
        if (sign[1] != 's')
            return false;
    }
    return true;
}

// The message, cut to fit. The lines that every frame writes convert only texts, which need no printf.
size_t WriteMessage(std::span<char> room, const char* format, va_list arguments) noexcept
{
    if (!HasOnlyTextConversions(format)) {
        const int wanted = std::vsnprintf(room.data(), room.size() + 1, format, arguments);
        return std::min<size_t>(std::max(wanted, 0), room.size());
    }
    LineWriter message(room);
    for (const char* sign; (sign = std::strchr(format, '%')); format = sign + 2) {
        const char* text = va_arg(arguments, const char*);
        message << std::string_view(format, sign) << (text ? text : "(null)");
    }
    return (message << format).Length();
}

// Returns the length of the line, which is not terminated.
size_t FormatLine(std::span<char, kMaxLineSize> line, LogLevel level, const LogSite& where, const char* format,
                  va_list arguments)
{
    constexpr size_t kRoom = kMaxLineSize - 2;
    const size_t header = FormatHeader(line.first(kRoom), level, where);
    const size_t message = WriteMessage(line.subspan(header, kRoom - header), format, arguments);

    const size_t length = header + MaskSecrets(line.subspan(header, message));
    line[length] = '\n';
    return length + 1;
}

// Two processes in one file would overwrite each other's lines, so the later one takes the next second's name.
// Nobody else may write to the file, so a write at its end needs no append mode, which would have the system look up
// the size of the file for every line.
UniqueKernelHandle OpenForAppending(const std::string& directory, uint32_t& second, bool& isNew)
{
    for (const uint32_t first = second; second < first + kMaxNamesTried; ++second) {
        const SYSTEMTIME time = DateToSystemTime(TimeTToDate(second));
        const std::string path = Format("%sPlugin_logfile_%04d-%02d-%02d_%02d-%02d-%02d.log", directory.c_str(),
                                        time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
        UniqueKernelHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD error = GetLastError();
        isNew = file && error != ERROR_ALREADY_EXISTS;
        if (file && !SetFilePointerEx(file.Get(), {}, nullptr, FILE_END))
            return {};
        if (file || error != ERROR_SHARING_VIOLATION)
            return file;
    }
    return {};
}

}  // namespace

PluginLog::File PluginLog::Reserve(size_t length)
{
    if (!m_file || m_fileSize + length > m_settings.maxFileSize)
        OpenNewLogFile();
    // A full file that nothing could replace takes no more lines.
    if (!m_file || m_fileSize + length > m_settings.maxFileSize)
        return nullptr;
    m_fileSize += length;
    return m_file;
}

void PluginLog::Write(const File& file, std::string_view line) noexcept
{
    DWORD written = 0;
    if (file)
        WriteFile(file->Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void PluginLog::OpenNewLogFile()
{
    ULARGE_INTEGER freeBytes;
    if (!GetDiskFreeSpaceExA(m_settings.directory.c_str(), nullptr, nullptr, &freeBytes))
        return;
    if (freeBytes.QuadPart < m_settings.maxFileSize) {
        if (m_fileCount.value_or(0) > 0 && DeleteOldestLogFile())
            --*m_fileCount;
        return;
    }

    // A name is a second. A file that fills within its second gives way to the next second's, not to its own again.
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    uint32_t second = m_file ? std::max(now, m_nameSecond + 1) : now;

    // Earlier runs count too, or a host that restarts often would never delete a file.
    if (!m_fileCount)
        m_fileCount = FindLogFiles().size();
    while (*m_fileCount >= m_settings.maxFiles && DeleteOldestLogFile())
        --*m_fileCount;

    m_file.reset();
    bool isNew = false;
    UniqueKernelHandle file = OpenForAppending(m_settings.directory, second, isNew);
    if (!file)
        return;
    m_nameSecond = second;
    LARGE_INTEGER size{};
    GetFileSizeEx(file.Get(), &size);
    m_file = std::make_shared<UniqueKernelHandle>(std::move(file));
    m_fileSize = size.QuadPart;
    if (isNew)
        ++*m_fileCount;
}

std::vector<WIN32_FIND_DATAA> PluginLog::FindLogFiles() const
{
    std::vector<WIN32_FIND_DATAA> files(1);
    const UniqueHandle<HANDLE, FindClose> search(FindFirstFileA((m_settings.directory + "*.log").c_str(), &files[0]));
    if (!search)
        return {};
    for (WIN32_FIND_DATAA file; FindNextFileA(search.Get(), &file);)
        files.push_back(file);
    return files;
}

// A file that another process holds open, or that is read-only, gives way to the next oldest.
bool PluginLog::DeleteOldestLogFile() const
{
    std::vector<WIN32_FIND_DATAA> files = FindLogFiles();
    std::ranges::stable_sort(files, [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
        return CompareFileTime(&a.ftCreationTime, &b.ftCreationTime) < 0;
    });
    return std::ranges::any_of(files, [this](const WIN32_FIND_DATAA& file) {
        return DeleteFileA((m_settings.directory + file.cFileName).c_str());
    });
}

LogLevel ConfiguredLogLevel() noexcept
{
    DWORD level = 0;
    DWORD size = sizeof(level);
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kSettingsKey, kLevelValue, RRF_RT_REG_DWORD, nullptr, &level, &size) !=
        ERROR_SUCCESS)
        return kDefaultLogLevel;
    return static_cast<LogLevel>(std::min<DWORD>(level, static_cast<DWORD>(LogLevel::Debug)));
}

void CreatePluginLog(LogSettings settings)
{
    CScopedLock lock(g_lock);
    const LogLevel level = settings.level;
    if (!g_log)
        g_log.emplace(std::move(settings));
    detail::g_logLevel = level;
}

void DestroyPluginLog() noexcept
{
    CScopedLock lock(g_lock);
    detail::g_logLevel = LogLevel::Off;
    g_log.reset();
}

void WriteLog(LogLevel level, const LogSite& where, const char* format, ...) noexcept
{
    if (!IsLogged(level))
        return;
    const DWORD lastError = GetLastError();

    std::array<char, kMaxLineSize> line;
    va_list arguments;
    va_start(arguments, format);
    const size_t length = FormatLine(line, level, where, format, arguments);
    va_end(arguments);

    try {
        PluginLog::File file;
        {
            CScopedLock lock(g_lock);
            if (g_log)
                file = g_log->Reserve(length);
        }
        PluginLog::Write(file, {line.data(), length});
    } catch (const std::bad_alloc&) {
        // There is nowhere to report that the log has failed.
    }
    SetLastError(lastError);
}

}  // namespace tarsk
