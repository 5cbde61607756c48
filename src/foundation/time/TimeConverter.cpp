#include "foundation/time/TimeConverter.h"

#include "qor.h"

namespace tarsk {
namespace {

namespace chrono = std::chrono;

ClockDstRule FixedDateRule(const DstTransition& transition)
{
    const chrono::seconds time = chrono::hours(transition.hour) + chrono::minutes(transition.minute);
    return {
        .day = transition.day, .month = transition.month, .secondsAfterMidnight = static_cast<int32_t>(time.count())};
}

ClockDstRule WeekDayRule(const DstTransition& transition)
{
    constexpr int kDaysPerWeek = 7;
    constexpr int kLastDayOfMonth = 31;

    ClockDstRule rule = FixedDateRule(transition);
    rule.weekday = transition.day;
    if (transition.IsInLastWeek()) {
        rule.kind = ClockDstRule::Kind::WeekdayOnOrBefore;
        rule.day = kLastDayOfMonth;
    } else {
        rule.kind = ClockDstRule::Kind::WeekdayOnOrAfter;
        rule.day = (transition.week - 1) * kDaysPerWeek + 1;
    }
    return rule;
}

chrono::sys_seconds FromTimeT(uint32_t seconds)
{
    return chrono::sys_seconds(chrono::seconds(seconds));
}

Ticks90k WholeSecondTicks(DATE utc)
{
    return ToTicks90k(FromTimeT(DateToTimeT(utc)));
}

DATE TicksToDate(Ticks90k ticks)
{
    return InstantToDate(Ticks90kToInstant(ticks));
}

std::optional<DATE> ReadUtc(ITime64* time)
{
    DATE utc = 0;
    if (!time || FAILED(time->get_UTC(&utc)))
        return std::nullopt;
    return utc;
}

HRESULT WriteUtc(ITime64* time, DATE utc)
{
    return time ? time->put_UTC(utc) : E_POINTER;
}

}  // namespace

ClockDstRules CTimeConverter::BuildWeekDayRules(const DstRule& rule)
{
    return {WeekDayRule(rule.start), WeekDayRule(rule.end)};
}

ClockDstRules CTimeConverter::BuildFixedDateRules(const DstRule& rule)
{
    return {FixedDateRule(rule.start), FixedDateRule(rule.end)};
}

void CTimeConverter::Refresh(int32_t offsetSeconds, const DstRule& rule)
{
    CScopedLock lock(m_lock);
    m_offset = chrono::seconds(offsetSeconds);
    m_clock.SetZoneOffset(chrono::duration_cast<QuarterHours>(m_offset));
    m_clock.SetDstRules(BuildWeekDayRules(rule), rule.enabled ? kDstBias : HalfHours::zero());
}

bool CTimeConverter::IsDstEnabled() const
{
    return m_clock.GetDstBias() != Ticks90k::zero();
}

DeviceTime CTimeConverter::UtcToDeviceTime(DATE utc) const
{
    CScopedLock lock(m_lock);
    const CClock::DstState dst = m_clock.IsInDst(WholeSecondTicks(utc));
    return {UtcToDeviceTimeNoDst(utc) + static_cast<uint32_t>(chrono::seconds(dst.bias).count()), dst.isInDst};
}

uint32_t CTimeConverter::UtcToDeviceTimeNoDst(DATE utc) const
{
    CScopedLock lock(m_lock);
    return static_cast<uint32_t>(DateToTimeT(utc) + m_offset.count());
}

DATE CTimeConverter::DeviceTimeToUtc(uint32_t seconds, bool isDst) const
{
    CScopedLock lock(m_lock);
    const Ticks90k standard = ToTicks90k(FromTimeT(seconds) - m_offset);
    const Ticks90k guess = isDst ? standard - kDstBias : standard;
    const CClock::DstState dst = m_clock.IsInDst(guess);

    const bool isInSkippedHour = !isDst && dst.moved != guess;
    return TicksToDate(isInSkippedHour ? dst.moved : standard - dst.bias);
}

DATE CTimeConverter::DeviceTimeToUtcNoDst(uint32_t seconds) const
{
    CScopedLock lock(m_lock);
    return InstantToDate(FromTimeT(seconds) - m_offset);
}

DstPhase CTimeConverter::GetDstPhase(DATE utc) const
{
    CScopedLock lock(m_lock);
    return m_clock.IsInDst(WholeSecondTicks(utc)).phase;
}

std::optional<DstPeriod> CTimeConverter::GetDstPeriod(DATE utc) const
{
    CScopedLock lock(m_lock);
    const std::optional<CClock::Period> period = m_clock.GetDstPeriod(WholeSecondTicks(utc));
    if (!period || !IsDstEnabled())
        return std::nullopt;
    return DstPeriod{TicksToDate(period->start), TicksToDate(period->end)};
}

DATE IiTimeConverter::UtcToDeviceDateNoDst(DATE utc) const
{
    const chrono::seconds local(UtcToDeviceTimeNoDst(utc));
    return InstantToDate(Instant(local + chrono::milliseconds(DateMilliseconds(utc))));
}

bool IiTimeConverter::CheckTimeBound(DATE utc) const
{
    const DstPhase phase = GetDstPhase(utc);
    return phase == DstPhase::Standard || phase == DstPhase::Dst;
}

std::optional<DeviceTime> IiTimeConverter::UtcTime64ToDeviceTime(ITime64* utc) const
{
    const std::optional<DATE> date = ReadUtc(utc);
    return date ? std::optional(UtcToDeviceTime(*date)) : std::nullopt;
}

std::optional<uint32_t> IiTimeConverter::UtcTime64ToDeviceTimeNoDst(ITime64* utc) const
{
    const std::optional<DATE> date = ReadUtc(utc);
    return date ? std::optional(UtcToDeviceTimeNoDst(*date)) : std::nullopt;
}

std::optional<DstPhase> IiTimeConverter::GetDstPhaseTime64(ITime64* utc) const
{
    const std::optional<DATE> date = ReadUtc(utc);
    return date ? std::optional(GetDstPhase(*date)) : std::nullopt;
}

HRESULT IiTimeConverter::DeviceTimeToUtcTime64(uint32_t seconds, bool isDst, ITime64* utc) const
{
    return WriteUtc(utc, DeviceTimeToUtc(seconds, isDst));
}

HRESULT IiTimeConverter::DeviceTimeToUtcTime64NoDst(uint32_t seconds, ITime64* utc) const
{
    return WriteUtc(utc, DeviceTimeToUtcNoDst(seconds));
}

HRESULT IiTimeConverter::GetDstPeriodTime64(ITime64* utc, ITime64* start, ITime64* end) const
{
    const std::optional<DATE> date = ReadUtc(utc);
    if (!date)
        return E_INVALIDARG;
    const std::optional<DstPeriod> period = GetDstPeriod(*date);
    if (!period)
        return S_FALSE;

    const HRESULT result = start ? start->put_UTC(period->start) : S_OK;
    return SUCCEEDED(result) && end ? end->put_UTC(period->end) : result;
}

std::shared_ptr<IiTimeConverter> CreateTimeConverter()
{
    return MakeRefCounted<CTimeConverter>();
}

}  // namespace tarsk
