// Locks and waits, on the system's own primitives.
#pragma once

#include <chrono>

#include "foundation/Handle.h"

namespace tarsk {

inline constexpr std::chrono::milliseconds kForever = std::chrono::milliseconds::max();

// The point at which a time-out that starts now has passed.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds timeout) noexcept;

    std::chrono::milliseconds Remaining() const noexcept { return RemainingAt(std::chrono::steady_clock::now()); }
    bool HasPassed() const noexcept { return Remaining().count() == 0; }

    // For a caller that weighs many deadlines against one reading of the clock.
    std::chrono::milliseconds RemainingAt(std::chrono::steady_clock::time_point now) const noexcept;

private:
    std::chrono::steady_clock::time_point m_end;
};

// A time-out as the system's wait functions take it.
DWORD ToWaitTime(std::chrono::milliseconds timeout) noexcept;

// A lock that its owner may take again.
class CCriticalSection {
public:
    CCriticalSection() noexcept { InitializeCriticalSection(&m_section); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    ~CCriticalSection() { DeleteCriticalSection(&m_section); }

private:
    friend class CScopedLock;
    mutable CRITICAL_SECTION m_section;
};

class [[nodiscard]] CScopedLock {
public:
    explicit CScopedLock(const CCriticalSection& lock) noexcept : m_section(lock.m_section)
    {
        EnterCriticalSection(&m_section);
    }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;
    ~CScopedLock() { LeaveCriticalSection(&m_section); }

private:
    friend class CCondition;
    CRITICAL_SECTION& m_section;
};

// Waits for a state that a lock guards. Cheaper than a CEvent, but cannot be waited for together with a socket.
class CCondition {
public:
    void NotifyAll() noexcept { WakeAllConditionVariable(&m_condition); }

    // False when the time passed first. The caller holds the lock exactly once.
    template <class Predicate>
    bool Wait(CScopedLock& lock, Predicate isMet, std::chrono::milliseconds timeout = kForever)
    {
        for (const Deadline deadline(timeout); !isMet();) {
            if (deadline.HasPassed())
                return false;
            SleepConditionVariableCS(&m_condition, &lock.m_section, ToWaitTime(deadline.Remaining()));
        }
        return true;
    }

private:
    CONDITION_VARIABLE m_condition = CONDITION_VARIABLE_INIT;
};

enum class ResetMode { Auto, Manual };

class CEvent {
public:
    explicit CEvent(ResetMode mode = ResetMode::Auto);

    void Set() noexcept { SetEvent(Handle()); }
    void Reset() noexcept { ResetEvent(Handle()); }

    // False when the time passed first.
    bool Wait(std::chrono::milliseconds timeout = kForever) const noexcept;

    HANDLE Handle() const noexcept { return m_event.Get(); }

private:
    UniqueKernelHandle m_event;
};

}  // namespace tarsk
