#pragma once

#include "foundation/time/Clock.h"
#include "foundation/time/IiTimeConverter.h"

namespace tarsk {

class CTimeConverter final : public IiTimeConverter {
public:
    static ClockDstRules BuildWeekDayRules(const DstRule& rule);

    // For a rule whose `day` fields are days of the month.
    static ClockDstRules BuildFixedDateRules(const DstRule& rule);

    void Refresh(int32_t offsetSeconds, const DstRule& rule) override;
    bool IsDstEnabled() const override;
    DeviceTime UtcToDeviceTime(DATE utc) const override;
    uint32_t UtcToDeviceTimeNoDst(DATE utc) const override;
    DATE DeviceTimeToUtc(uint32_t seconds, bool isDst) const override;
    DATE DeviceTimeToUtcNoDst(uint32_t seconds) const override;
    DstPhase GetDstPhase(DATE utc) const override;
    std::optional<DstPeriod> GetDstPeriod(DATE utc) const override;

private:
    // Held for a whole conversion, so that the offset and the clock's rules come from one Refresh.
    CCriticalSection m_lock;
    std::chrono::seconds m_offset{};
    CClock m_clock;
};

}  // namespace tarsk
