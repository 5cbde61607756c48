/*
 * Reads the machine's wall clock and performance counter, and joins them through a stored base in
 * 90 kHz ticks. Anchor sets the base to system time minus counter time, and CounterTime adds a
 * fresh reading to it. Until the first Anchor the base is 0, so the result counts from the
 * counter's own zero.
 */
#include "foundation/time/ClockSource.h"

#include <bit>
#include <cstdio>
#include <utility>

namespace tarsk {
namespace {

class CSystemClockSource final : public CClockSource {
public:
    Ticks90k ReadSystemTime() const override
    {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        return FileTimeToTicks90k(std::bit_cast<uint64_t>(now));
    }

    bool WriteSystemTime(const SYSTEMTIME& utc) override { return SetSystemTime(&utc) != FALSE; }

    int64_t ReadCounter() const override
    {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        return counter.QuadPart;
    }

    int64_t CounterFrequency() const override
    {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    }
};

}  // namespace

CClockSource& CClockSource::System()
{
    static CSystemClockSource source;
    return source;
}

Ticks90k CClockSource::Anchor()
{
    CScopedLock lock(m_lock);
    const Ticks90k now = ReadSystemTime();
    m_base = now - CounterToTicks(ReadCounter());
    return now;
}

Ticks90k CClockSource::CounterTime()
{
    CScopedLock lock(m_lock);
    const int64_t counter = ReadCounter();
    if (counter < std::exchange(m_lastCounter, counter))
        std::puts("QueryPerformanceCounter wrapped. timer will not be constant! Fix the code....");
    return m_base + CounterToTicks(counter);
}

Ticks90k CClockSource::CounterToTicks(int64_t counter) const
{
    // Kept as a fraction: at 10 MHz a tick is 111.11 counts, and a whole 111 would make the clock
    // run about 0.1% fast.
    const double countsPerTick = static_cast<double>(CounterFrequency()) / Ticks90k::period::den;
    return Ticks90k(static_cast<int64_t>(static_cast<double>(counter) / countsPerTick));
}

}  // namespace tarsk
