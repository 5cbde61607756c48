#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/RefCounted.h"
#include "foundation/Win32.h"
#include "foundation/time/DstPhase.h"
#include "foundation/time/DstRule.h"
#include "foundation/time/Time.h"

struct ITime64;

namespace tarsk {

struct DeviceTime {
    uint32_t seconds = 0;
    bool isDst = false;
};

// Converts between UTC and device seconds, which count from 1970 on the recorder's local clock. Any thread may call
// it. The NoDst forms apply the zone offset alone.
class IiTimeConverter : public CRefCounted {
public:
    // Until the first call the offset is 0 and there is no DST.
    virtual void Refresh(int32_t offsetSeconds, const DstRule& rule) = 0;

    virtual bool IsDstEnabled() const = 0;

    virtual DeviceTime UtcToDeviceTime(DATE utc) const = 0;
    virtual uint32_t UtcToDeviceTimeNoDst(DATE utc) const = 0;

    // The same to the millisecond, as a date: the recorder's time as its requests write it.
    DATE UtcToDeviceDateNoDst(DATE utc) const;

    // `isDst` tells the two passes of the repeated hour apart.
    virtual DATE DeviceTimeToUtc(uint32_t seconds, bool isDst) const = 0;
    virtual DATE DeviceTimeToUtcNoDst(uint32_t seconds) const = 0;

    virtual DstPhase GetDstPhase(DATE utc) const = 0;

    // The next start and the next end of DST, each at or after `utc`. Nothing without a rule.
    virtual std::optional<DstPeriod> GetDstPeriod(DATE utc) const = 0;

    // Whether the instant's local time names no second instant.
    bool CheckTimeBound(DATE utc) const;

    // The same for the host's time objects. Those that read one give nothing when it is null or cannot be read.
    std::optional<DeviceTime> UtcTime64ToDeviceTime(ITime64* utc) const;
    std::optional<uint32_t> UtcTime64ToDeviceTimeNoDst(ITime64* utc) const;
    std::optional<DstPhase> GetDstPhaseTime64(ITime64* utc) const;
    HRESULT DeviceTimeToUtcTime64(uint32_t seconds, bool isDst, ITime64* utc) const;
    HRESULT DeviceTimeToUtcTime64NoDst(uint32_t seconds, ITime64* utc) const;

    // `start` and `end` may be null. S_FALSE, with both unchanged, without a rule.
    HRESULT GetDstPeriodTime64(ITime64* utc, ITime64* start, ITime64* end) const;
};

std::shared_ptr<IiTimeConverter> CreateTimeConverter();

}  // namespace tarsk
