#pragma once

#include <cstdint>

#include "foundation/Sync.h"
#include "foundation/time/Time90k.h"

namespace tarsk {

// A system clock and a performance counter, and the anchor between the two that all clocks on them share.
class CClockSource {
public:
    // The machine's own.
    static CClockSource& System();

    virtual ~CClockSource() = default;

    virtual Ticks90k ReadSystemTime() const = 0;
    virtual bool WriteSystemTime(const SYSTEMTIME& utc) = 0;
    virtual int64_t ReadCounter() const = 0;
    virtual int64_t CounterFrequency() const = 0;

    // Makes the counter time equal the system time, and returns that.
    Ticks90k Anchor();

    Ticks90k CounterTime();

private:
    Ticks90k CounterToTicks(int64_t counter) const;

    CCriticalSection m_lock;
    Ticks90k m_base{};
    int64_t m_lastCounter = 0;
};

}  // namespace tarsk
