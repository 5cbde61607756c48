/*
 * Decides whether a standard-time date lies in DST by placing the rule's two transitions in that
 * date's year and comparing whole seconds.
 */
#include "foundation/time/DstRule.h"

namespace tarsk {
namespace {

using namespace std::chrono;

sys_seconds TransitionTime(year inYear, const DstTransition& transition)
{
    const year_month inMonth = inYear / month(transition.month);
    const weekday dayOfWeek = Sunday + days(transition.day);
    const sys_days date = transition.IsInLastWeek() ? sys_days(inMonth / dayOfWeek[last])
                                                    : sys_days(inMonth / dayOfWeek[transition.week]);
    return date + hours(transition.hour) + minutes(transition.minute);
}

}  // namespace

DstVerdict IsBeInDst(const DstRule& rule, DATE localStandardTime) noexcept
{
    if (!rule.enabled || !month(rule.start.month).ok() || !month(rule.end.month).ok())
        return {};

    const year thisYear = CalendarDay(DateToInstant(localStandardTime)).year();
    const sys_seconds start = TransitionTime(thisYear, rule.start);
    const sys_seconds end = TransitionTime(thisYear, rule.end);
    // An end at 03:00 daylight time is 02:00 standard time, so with a start at 02:00 the same day
    // no DST is left.
    if (start <= end && end - start <= kDstBias)
        return {};

    // Both transitions are whole seconds, so the second that holds the time decides; summer time has its first.
    const sys_seconds time{seconds(DateToTimeT(localStandardTime))};
    const bool hasStarted = time >= start;
    // The input runs on the standard clock, so the end is moved back by the bias before comparing.
    const bool hasEnded = time >= end - kDstBias;
    const bool spansNewYear = start > end;
    // A start in October and an end in April leave DST at both ends of the year, so either
    // condition suffices.
    return {spansNewYear ? hasStarted || !hasEnded : hasStarted && !hasEnded,
            DstPeriod{InstantToDate(start), InstantToDate(end)}};
}

}  // namespace tarsk
