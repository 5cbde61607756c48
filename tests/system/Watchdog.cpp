/*
 * Tracks what each thread is doing in one list of running tasks, guarded by one lock. A task
 * enters the list when constructed and leaves it when destroyed, where a finished call is also
 * ranked by length. A background thread looks at the list every 100 ms, samples the stacks of slow
 * calls and checks the oldest task against the patience. A hang and a crash both end in Abort,
 * which prints the list and ends the process.
 */
#include "system/Watchdog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace tarsk::test {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The exception handler gets no context argument, so it finds the watchdog here.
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
    // Both top bits must be set: an access violation, 0xC0000005, passes, while a breakpoint,
    // 0x80000003, goes on to the next handler.
    if ((code & ERROR_SEVERITY_ERROR) != ERROR_SEVERITY_ERROR)
        return EXCEPTION_CONTINUE_SEARCH;
    std::fprintf(stderr, "Exception 0x%08lX\n", code);
    PrintCallers();
    g_watchdog->Abort("Thread " + std::to_string(GetCurrentThreadId()) + " has crashed.");
}

}  // namespace

Watchdog::Task::Task(Watchdog& watchdog, std::string what, Kind kind) : m_watchdog(watchdog)
{
    const DWORD thread = GetCurrentThreadId();
    CScopedLock lock(watchdog.m_lock);
    // The mark stays after the inner task ends, so an outer call is neither sampled nor ranked
    // from then on.
    for (Entry& outer : watchdog.m_tasks)
        outer.hasInner |= outer.thread == thread;
    // The clock is read under the lock, which keeps the list in order of start.
    m_entry = watchdog.m_tasks.insert(watchdog.m_tasks.end(), {thread, StackSampler::ThisStackBase(), std::move(what),
                                                               steady_clock::now(), kind == Kind::Call});
}

Watchdog::Task::~Task()
{
    CScopedLock lock(m_watchdog.m_lock);
    const auto length = steady_clock::now() - m_entry->start;
    // Unlike the ranking below, this counts tasks of either kind, nested or not.
    m_watchdog.m_longest = std::max(m_watchdog.m_longest, length);
    if (m_entry->isCall && !m_entry->hasInner) {
        auto& calls = m_watchdog.m_longestCalls;
        calls.push_back({std::move(m_entry->what), duration_cast<milliseconds>(length), std::move(m_entry->lastStack)});
        std::ranges::sort(calls, std::greater(), &Call::length);
        if (calls.size() > kCallsKept)
            calls.pop_back();
    }
    m_watchdog.m_tasks.erase(m_entry);
}

Watchdog::Watchdog(std::chrono::seconds patience)
    : m_crashHandler(AddVectoredExceptionHandler(TRUE, OnException)), m_thread([this, patience] { Watch(patience); })
{
    g_watchdog = this;
}

Watchdog::~Watchdog()
{
    // The thread is joined when the members go, and this is what ends its loop.
    m_stop.Set();
}

void Watchdog::Abort(const std::string& reason)
{
    // Watch calls this with the lock already held, so the lock must let its owner enter again.
    CScopedLock lock(m_lock);
    std::fprintf(stderr, "%s\n", reason.c_str());
    for (const Entry& entry : m_tasks) {
        std::fprintf(stderr, "  thread %lu, for %lld ms: %s\n", entry.thread,
                     duration_cast<milliseconds>(steady_clock::now() - entry.start).count(), entry.what.c_str());
    }
    // TerminateProcess does not flush the C streams.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
    std::abort();
}

milliseconds Watchdog::LongestTask() const
{
    CScopedLock lock(m_lock);
    return duration_cast<milliseconds>(m_longest);
}

std::vector<Watchdog::Call> Watchdog::LongestCalls() const
{
    CScopedLock lock(m_lock);
    return m_longestCalls;
}

void Watchdog::Watch(std::chrono::seconds patience)
{
    constexpr milliseconds kLook{100};
    while (!m_stop.Wait(kLook)) {
        SampleLongTasks();
        CScopedLock lock(m_lock);
        // The front task is the oldest, so if it is within the patience, so are the others.
        if (!m_tasks.empty() && steady_clock::now() - m_tasks.front().start > patience)
            Abort("A task hangs.");
    }
}

// Only calls that have lasted a while, and the innermost task of each thread: the stack is the thread's.
void Watchdog::SampleLongTasks()
{
    // Each look replaces the stack from the one before. A call that ends within 200 ms has none.
    constexpr milliseconds kLongCall{200};
    std::vector<std::pair<DWORD, uintptr_t>> threads;
    {
        CScopedLock lock(m_lock);
        for (const Entry& entry : m_tasks) {
            if (entry.isCall && !entry.hasInner && steady_clock::now() - entry.start > kLongCall)
                threads.emplace_back(entry.thread, entry.stackBase);
        }
    }
    for (const auto& [thread, stackBase] : threads) {
        // The lock is not held meanwhile, as the stopped thread may be about to take it.
        std::vector<void*> stack = m_sampler.Sample(thread, stackBase);
        CScopedLock lock(m_lock);
        // The task may have ended or gained an inner one meanwhile, so it is looked up afresh. At
        // most one entry per thread matches, as each new task marks the earlier ones of its
        // thread.
        const auto entry = std::ranges::find_if(
            m_tasks, [&](const Entry& each) { return each.thread == thread && each.isCall && !each.hasInner; });
        if (entry != m_tasks.end() && !stack.empty())
            entry->lastStack = std::move(stack);
    }
}

}  // namespace tarsk::test
