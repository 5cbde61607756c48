#pragma once

#include <chrono>
#include <list>
#include <string>
#include <thread>

#include "foundation/Sync.h"
#include "system/CallStack.h"

namespace tarsk::test {

// Ends the process when a task hangs or any thread crashes, and says what each thread was doing. It sees a crash
// first, because the system swallows those inside a message hook, which is where events are fired. One at a time.
//
// It also keeps the longest calls into the plug-in, each with where its thread was when last seen, which shows what
// the call was waiting for.
class Watchdog {
    struct Entry {
        DWORD thread;
        uintptr_t stackBase;
        std::string what;
        std::chrono::steady_clock::time_point start;
        bool isCall = false;
        bool hasInner = false;         // time spent in a task within it is that task's
        std::vector<void*> lastStack;  // innermost first
    };

public:
    enum class Kind { Other, Call };

    struct Call {
        std::string what;
        std::chrono::milliseconds length;
        std::vector<void*> lastStack;
    };

    // What the calling thread does for as long as this exists. Tasks may nest.
    class Task {
    public:
        Task(Watchdog& watchdog, std::string what, Kind kind = Kind::Other);
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        ~Task();

    private:
        Watchdog& m_watchdog;
        std::list<Entry>::iterator m_entry;
    };

    explicit Watchdog(std::chrono::seconds patience);
    ~Watchdog();

    [[noreturn]] void Abort(const std::string& reason);
    std::chrono::milliseconds LongestTask() const;
    // The longest first.
    std::vector<Call> LongestCalls() const;

private:
    static constexpr size_t kCallsKept = 5;

    void Watch(std::chrono::seconds patience);
    void SampleLongTasks();

    CCriticalSection m_lock;
    std::list<Entry> m_tasks;  // the oldest first
    std::chrono::steady_clock::duration m_longest{};
    std::vector<Call> m_longestCalls;
    StackSampler m_sampler;  // on the watchdog's thread

    const UniqueHandle<void*, RemoveVectoredExceptionHandler> m_crashHandler;
    CEvent m_stop;
    std::jthread m_thread;
};

}  // namespace tarsk::test
