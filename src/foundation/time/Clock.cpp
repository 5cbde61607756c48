#include "foundation/time/Clock.h"

#include <algorithm>

namespace tarsk {
namespace {

using namespace std::chrono;

constexpr Ticks90k kMaxBackwardStep = MinutesToTicks90k(10);
constexpr int kSlewSlowdown = 2;

year YearOf(Ticks90k ticks)
{
    return CalendarDay(Ticks90kToInstant(ticks)).year();
}

bool IsWithin(Ticks90k ticks, Ticks90k from, Ticks90k length)
{
    return ticks >= from && ticks < from + length;
}

}  // namespace

bool CClock::Period::Contains(Ticks90k ticks) const noexcept
{
    return start <= end ? ticks >= start && ticks < end : ticks >= start || ticks < end;
}

CClock::CClock(CClockSource& source) : m_source(source), m_last(source.Anchor()) {}

Time90k CClock::Now()
{
    CScopedLock lock(m_lock);
    Ticks90k now = m_source.CounterTime();
    if (now <= m_last && now < m_slewTarget)
        now += (m_slewTarget - now) / kSlewSlowdown;
    m_last = std::max(now, m_last + Ticks90k(1));

    if (m_last - m_periodComputedAt > 1h)
        RecomputePeriod();
    return WithOffsets(m_last);
}

Time90k CClock::NowWholeSeconds()
{
    const Time90k now = Now();
    return now.WithTicks(floor<seconds>(now.Ticks()));
}

bool CClock::IsAheadOfRealTime() const
{
    CScopedLock lock(m_lock);
    return m_last > m_source.CounterTime() + 1s;
}

bool CClock::SetTime(const SYSTEMTIME& utc, bool force)
{
    const std::optional<Time90k> time = SystemTimeToTime90k(utc);
    if (!time || time->Ticks() < GetMinTime().Ticks() || time->Ticks() > GetMaxTime().Ticks())
        return false;

    CScopedLock lock(m_lock);
    const Ticks90k stepBack = m_last - time->Ticks();
    if ((!force && stepBack >= kMaxBackwardStep) || !m_source.WriteSystemTime(utc))
        return false;

    m_source.Anchor();
    m_slewTarget = !force && stepBack > 0s ? time->Ticks() + stepBack * kSlewSlowdown : Ticks90k::zero();
    if (force)
        m_last = time->Ticks();
    RecomputePeriod();
    return true;
}

bool CClock::SetLocalTime(const SYSTEMTIME& local, bool force)
{
    const std::optional<Time90k> time = FromSystemTime(local, true);
    return time && SetTime(ToUtcSystemTime(*time), force);
}

void CClock::SetZoneOffset(QuarterHours zone)
{
    CScopedLock lock(m_lock);
    m_zone = zone;
    RecomputePeriod();
}

void CClock::SetDstRules(const ClockDstRules& rules, HalfHours bias)
{
    CScopedLock lock(m_lock);
    m_rules = rules;
    m_bias = bias;
    RecomputePeriod();
}

bool CClock::SetDstPeriod(const SYSTEMTIME& startUtc, const SYSTEMTIME& endUtc, HalfHours bias)
{
    const std::optional<Time90k> start = SystemTimeToTime90k(startUtc);
    const std::optional<Time90k> end = SystemTimeToTime90k(endUtc);
    if (!start || !end)
        return false;

    CScopedLock lock(m_lock);
    m_rules.reset();
    m_bias = bias;
    m_period = {start->Ticks(), end->Ticks()};
    return true;
}

CClock::DstState CClock::IsInDst(Ticks90k ticks) const
{
    CScopedLock lock(m_lock);
    DstState state{.moved = ticks};
    const std::optional<Period> period = FindPeriod(ticks);
    if (!period)
        return state;

    if (IsWithin(ticks, period->start, m_bias))
        state.moved = period->start + m_bias;

    state.isInDst = period->Contains(ticks);
    if (state.isInDst) {
        state.bias = m_bias;
        state.phase = IsWithin(ticks, period->end - m_bias, m_bias) ? DstPhase::LastDstHour : DstPhase::Dst;
    } else if (IsWithin(ticks, period->end, m_bias)) {
        state.phase = DstPhase::RepeatedHour;
    }
    return state;
}

bool CClock::IsNowInDst()
{
    return IsInDst(Now().Ticks()).isInDst;
}

bool CClock::IsInDstFallbackHour(Time90k time) const
{
    CScopedLock lock(m_lock);
    const std::optional<Period> period = FindPeriod(time.Ticks());
    const Ticks90k shifted = time.Ticks() + time.Dst();
    return period && shifted > period->end && shifted < period->end + m_bias;
}

Ticks90k CClock::GetDstBias() const
{
    CScopedLock lock(m_lock);
    return m_bias;
}

std::optional<CClock::Period> CClock::GetDstPeriod(Ticks90k ticks) const
{
    CScopedLock lock(m_lock);
    if (!m_rules)
        return std::nullopt;

    const Period current = ComputePeriod(*m_rules, YearOf(ticks));
    const Period next = ComputePeriod(*m_rules, YearOf(ticks) + years(1));
    return Period{ticks > current.start ? next.start : current.start, ticks > current.end ? next.end : current.end};
}

Time90k CClock::ApplyZone(Time90k time) const
{
    return WithOffsets(time.Ticks());
}

Time90k CClock::MakeTime(Ticks90k ticks, QuarterHours zone, const ClockDstRules& rules, HalfHours bias) const
{
    CScopedLock lock(m_lock);
    return Time90k(ticks, zone, ComputePeriod(rules, YearOf(ticks)).Contains(ticks) ? bias : HalfHours::zero());
}

std::optional<Time90k> CClock::FromSystemTime(const SYSTEMTIME& time, bool isLocal) const
{
    const std::optional<Time90k> given = SystemTimeToTime90k(time);
    if (!given)
        return std::nullopt;

    CScopedLock lock(m_lock);
    if (!isLocal)
        return WithOffsets(given->Ticks());
    const Ticks90k standard = given->Ticks() - m_zone;
    return WithOffsets(standard - IsInDst(standard - m_bias).bias);
}

std::optional<Time90k> CClock::FromLocalSystemTime(const SYSTEMTIME& local, Time90k offsets)
{
    const std::optional<Time90k> given = SystemTimeToTime90k(local);
    if (!given)
        return std::nullopt;
    return offsets.WithTicks(given->Ticks() - offsets.Offset());
}

Time90k CClock::GetMinTime()
{
    return Time90k(ToTicks90k(sys_days(2000y / January / 1)));
}

Time90k CClock::GetMaxTime()
{
    return Time90k(ToTicks90k(sys_days(2100y / January / 1) - 1ms));
}

double CClock::GetPerformanceFrequencyMHz() const
{
    return static_cast<double>(m_source.CounterFrequency()) / std::mega::num;
}

// 0 for an invalid rule.
Ticks90k CClock::RuleToTime(const ClockDstRule& rule, year inYear, bool isStart) const
{
    const std::optional<sys_days> date = rule.DateIn(inYear);
    if (!date)
        return Ticks90k::zero();
    const Ticks90k standard = ToTicks90k(*date) + SecondsToTicks90k(rule.secondsAfterMidnight) - m_zone;
    return isStart ? standard : standard - m_bias;
}

CClock::Period CClock::ComputePeriod(const ClockDstRules& rules, year inYear) const
{
    return {RuleToTime(rules.start, inYear, true), RuleToTime(rules.end, inYear, false)};
}

// The period of the instant's year, if that has one.
std::optional<CClock::Period> CClock::FindPeriod(Ticks90k ticks) const
{
    if (m_bias == 0s || m_period.start == m_period.end)
        return std::nullopt;

    const year wanted = YearOf(ticks);
    if (m_rules)
        return wanted == YearOf(m_periodComputedAt) ? m_period : ComputePeriod(*m_rules, wanted);
    if (wanted != YearOf(m_period.start) && wanted != YearOf(m_period.end))
        return std::nullopt;
    return m_period;
}

void CClock::RecomputePeriod()
{
    m_periodComputedAt = m_last;
    if (m_rules)
        m_period = ComputePeriod(*m_rules, YearOf(m_last));
}

Time90k CClock::WithOffsets(Ticks90k ticks) const
{
    CScopedLock lock(m_lock);
    return Time90k(ticks, m_zone, IsInDst(ticks).bias);
}

}  // namespace tarsk
