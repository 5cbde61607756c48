#include "system/Watchdog.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace tarsk::test {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

Watchdog* g_watchdog = nullptr;

// As offsets into their modules: add the image base that objdump -p gives, and addr2line finds the lines.
void PrintCallers()
{
    std::array<void*, 40> callers{};
    const size_t count = CaptureStackBackTrace(0, callers.size(), callers.data(), nullptr);
    for (void* caller : std::span(callers).first(count)) {
        void* module = nullptr;
        char path[MAX_PATH] = "";
        if (!RtlPcToFileHeader(caller, &module))
            break;  // the trail is lost at the call of a message hook
        GetModuleFileNameA(static_cast<HMODULE>(module), path, sizeof path);
        std::fprintf(stderr, "  at %s+0x%tx\n", path, static_cast<char*>(caller) - static_cast<char*>(module));
    }
}

LONG WINAPI OnException(EXCEPTION_POINTERS* exception)
{
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if ((code & ERROR_SEVERITY_ERROR) != ERROR_SEVERITY_ERROR)
        return EXCEPTION_CONTINUE_SEARCH;
    std::fprintf(stderr, "Exception 0x%08lX\n", code);
    PrintCallers();
    g_watchdog->Abort("Thread " + std::to_string(GetCurrentThreadId()) + " has crashed.");
}

}  // namespace

Watchdog::Task::Task(Watchdog& watchdog, std::string what) : m_watchdog(watchdog)
{
    CScopedLock lock(watchdog.m_lock);
    m_entry =
        watchdog.m_tasks.insert(watchdog.m_tasks.end(), {GetCurrentThreadId(), std::move(what), steady_clock::now()});
}

Watchdog::Task::~Task()
{
    CScopedLock lock(m_watchdog.m_lock);
    m_watchdog.m_longest = std::max(m_watchdog.m_longest, steady_clock::now() - m_entry->start);
    m_watchdog.m_tasks.erase(m_entry);
}

Watchdog::Watchdog(std::chrono::seconds patience)
    : m_crashHandler(AddVectoredExceptionHandler(TRUE, OnException)), m_thread([this, patience] { Watch(patience); })
{
    g_watchdog = this;
}

Watchdog::~Watchdog()
{
    m_stop.Set();
}

void Watchdog::Abort(const std::string& reason)
{
    CScopedLock lock(m_lock);
    std::fprintf(stderr, "%s\n", reason.c_str());
    for (const auto& [thread, what, start] : m_tasks) {
        std::fprintf(stderr, "  thread %lu, for %lld ms: %s\n", thread,
                     duration_cast<milliseconds>(steady_clock::now() - start).count(), what.c_str());
    }
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
    std::abort();
}

milliseconds Watchdog::LongestTask() const
{
    CScopedLock lock(m_lock);
    return duration_cast<milliseconds>(m_longest);
}

void Watchdog::Watch(std::chrono::seconds patience)
{
    while (!m_stop.Wait(std::chrono::seconds(1))) {
        CScopedLock lock(m_lock);
        if (!m_tasks.empty() && steady_clock::now() - m_tasks.front().start > patience)
            Abort("A task hangs.");
    }
}

}  // namespace tarsk::test
