#pragma once

#include <optional>

#include "foundation/time/ClockDstRule.h"
#include "foundation/time/ClockSource.h"
#include "foundation/time/DstPhase.h"
#include "foundation/time/SystemTime.h"

namespace tarsk {

// A strictly increasing 90 kHz clock with a time zone and DST rules. Ticks are UTC; a Time90k that it returns carries
// its zone and, in DST, its bias. Whatever takes a SYSTEMTIME gives nothing or false when that is no valid time.
class CClock {
public:
    // South of the equator the end comes before the start.
    struct Period {
        bool Contains(Ticks90k ticks) const noexcept;

        Ticks90k start{};
        Ticks90k end{};
    };

    struct DstState {
        bool isInDst = false;
        HalfHours bias{};  // 0 outside DST.
        Ticks90k moved{};  // The instant itself, or the end of the hour skipped at the start of DST when it lies there.
        DstPhase phase = DstPhase::Standard;
    };

    explicit CClock(CClockSource& source = CClockSource::System());

    Time90k Now();
    Time90k NowWholeSeconds();
    bool IsAheadOfRealTime() const;

    // Sets the system's time. A step back is smoothed by running at half speed; one of ten minutes or more is refused.
    // `force` takes any step at once.
    bool SetTime(const SYSTEMTIME& utc, bool force);
    bool SetLocalTime(const SYSTEMTIME& local, bool force);

    void SetZoneOffset(QuarterHours zone);
    void SetDstRules(const ClockDstRules& rules, HalfHours bias);

    // One period in place of the rules.
    bool SetDstPeriod(const SYSTEMTIME& startUtc, const SYSTEMTIME& endUtc, HalfHours bias);

    DstState IsInDst(Ticks90k ticks) const;
    bool IsNowInDst();
    bool IsInDstFallbackHour(Time90k time) const;
    Ticks90k GetDstBias() const;

    // The next start and the next end, each at or after `ticks`. Nothing without rules.
    std::optional<Period> GetDstPeriod(Ticks90k ticks) const;

    Time90k ApplyZone(Time90k time) const;

    // The rules are read with the clock's own zone and bias.
    Time90k MakeTime(Ticks90k ticks, QuarterHours zone, const ClockDstRules& rules, HalfHours bias) const;

    std::optional<Time90k> FromSystemTime(const SYSTEMTIME& time, bool isLocal) const;
    static std::optional<Time90k> FromLocalSystemTime(const SYSTEMTIME& local, Time90k offsets);

    static Ticks90k StripZone(Time90k time) { return time.Ticks(); }
    static SYSTEMTIME ToUtcSystemTime(Time90k time) { return Time90kToUtcSystemTime(time); }
    static SYSTEMTIME ToLocalSystemTime(Time90k time) { return Time90kToLocalSystemTime(time); }

    // The range that SetTime accepts: the years 2000 to 2099.
    static Time90k GetMinTime();
    static Time90k GetMaxTime();
    static SYSTEMTIME GetMinSystemTime() { return ToUtcSystemTime(GetMinTime()); }
    static SYSTEMTIME GetMaxSystemTime() { return ToUtcSystemTime(GetMaxTime()); }

    int64_t GetPerformanceCounter() const { return m_source.ReadCounter(); }
    double GetPerformanceFrequencyMHz() const;

private:
    Ticks90k RuleToTime(const ClockDstRule& rule, std::chrono::year year, bool isStart) const;
    Period ComputePeriod(const ClockDstRules& rules, std::chrono::year year) const;
    std::optional<Period> FindPeriod(Ticks90k ticks) const;
    void RecomputePeriod();
    Time90k WithOffsets(Ticks90k ticks) const;

    CClockSource& m_source;

    CCriticalSection m_lock;
    Ticks90k m_last;
    Ticks90k m_slewTarget{};
    QuarterHours m_zone{};
    HalfHours m_bias{};
    std::optional<ClockDstRules> m_rules;
    Period m_period;
    Ticks90k m_periodComputedAt{};
};

}  // namespace tarsk
