// Time in ticks of 90 kHz since 1601-01-01 UTC, the origin of a FILETIME.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tarsk {

using Ticks90k = std::chrono::duration<int64_t, std::ratio<1, 90'000>>;

// The units of a zone offset and of a DST offset.
using QuarterHours = std::chrono::duration<int32_t, std::ratio<900>>;
using HalfHours = std::chrono::duration<int32_t, std::ratio<1800>>;

// By how much a recorder's clock runs ahead in DST.
inline constexpr HalfHours kDstBias = std::chrono::hours(1);

constexpr Ticks90k SecondsToTicks90k(int32_t seconds) noexcept
{
    return std::chrono::seconds(seconds);
}

constexpr Ticks90k MinutesToTicks90k(uint32_t minutes) noexcept
{
    return std::chrono::minutes(minutes);
}

constexpr Ticks90k QuarterHoursToTicks90k(QuarterHours zone) noexcept
{
    return zone;
}

constexpr Ticks90k HalfHoursToTicks90k(HalfHours bias) noexcept
{
    return bias;
}

// An instant with the offsets that give its local time, packed as an export file holds it: ticks in bits 0-54, the
// DST offset in bits 55-56 and the signed zone offset in bits 57-63.
class Time90k {
public:
    constexpr Time90k() = default;
    constexpr explicit Time90k(Ticks90k ticks, QuarterHours zone = {}, HalfHours dst = {}) noexcept
        : m_bits((static_cast<uint64_t>(ticks.count()) & kTickMask) |
                 (static_cast<uint64_t>(dst.count()) & kDstMask) << kDstShift |
                 static_cast<uint64_t>(zone.count()) << kZoneShift)
    {
    }

    constexpr uint64_t Bits() const noexcept { return m_bits; }
    constexpr Ticks90k Ticks() const noexcept { return Ticks90k(m_bits & kTickMask); }
    constexpr HalfHours Dst() const noexcept { return HalfHours(m_bits >> kDstShift & kDstMask); }
    constexpr QuarterHours Zone() const noexcept { return QuarterHours(static_cast<int64_t>(m_bits) >> kZoneShift); }

    // Local time less UTC.
    constexpr Ticks90k Offset() const noexcept { return QuarterHoursToTicks90k(Zone()) + HalfHoursToTicks90k(Dst()); }

    constexpr Time90k WithTicks(Ticks90k ticks) const noexcept { return Time90k(ticks, Zone(), Dst()); }

    bool operator==(const Time90k&) const = default;

private:
    static constexpr int kDstShift = 55;
    static constexpr int kZoneShift = 57;
    static constexpr uint64_t kTickMask = (uint64_t{1} << kDstShift) - 1;
    static constexpr uint64_t kDstMask = 3;

    uint64_t m_bits = 0;
};

inline constexpr std::chrono::sys_days kTime90kOrigin = std::chrono::year(1601) / 1 / 1;

// 0 for an instant before the origin.
constexpr Ticks90k ToTicks90k(std::chrono::sys_time<std::chrono::milliseconds> instant) noexcept
{
    return std::max<Ticks90k>(instant - kTime90kOrigin, Ticks90k::zero());
}

constexpr std::chrono::sys_time<std::chrono::milliseconds> Ticks90kToInstant(Ticks90k ticks) noexcept
{
    return kTime90kOrigin + std::chrono::floor<std::chrono::milliseconds>(ticks);
}

// Nine ticks are a thousand FILETIME units. Dividing first keeps the products within 64 bits.
constexpr uint64_t Ticks90kToFileTime(Ticks90k ticks) noexcept
{
    const auto count = static_cast<uint64_t>(ticks.count());
    return count / 9 * 1000 + count % 9 * 1000 / 9;
}

constexpr Ticks90k FileTimeToTicks90k(uint64_t fileTime) noexcept
{
    return Ticks90k(fileTime / 1000 * 9 + fileTime % 1000 * 9 / 1000);
}

}  // namespace tarsk
