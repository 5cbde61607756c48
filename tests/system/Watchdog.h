#pragma once

#include <chrono>
#include <list>
#include <string>
#include <thread>

#include "foundation/Sync.h"

namespace tarsk::test {

// Ends the process when a task hangs or any thread crashes, and says what each thread was doing. It sees a crash
// first, because the system swallows those inside a message hook, which is where events are fired. One at a time.
class Watchdog {
    struct Entry {
        DWORD thread;
        std::string what;
        std::chrono::steady_clock::time_point start;
    };

public:
    // What the calling thread does for as long as this exists. Tasks may nest.
    class Task {
    public:
        Task(Watchdog& watchdog, std::string what);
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

private:
    void Watch(std::chrono::seconds patience);

    CCriticalSection m_lock;
    std::list<Entry> m_tasks;  // the oldest first
    std::chrono::steady_clock::duration m_longest{};

    const UniqueHandle<void*, RemoveVectoredExceptionHandler> m_crashHandler;
    CEvent m_stop;
    std::jthread m_thread;
};

}  // namespace tarsk::test
