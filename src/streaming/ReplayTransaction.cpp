#include "streaming/ReplayTransaction.h"

#include <atomic>

namespace tarsk {
namespace {

std::atomic<uint32_t> g_lastDeviceTransactionId = 0;

}  // namespace

uint32_t DrawDeviceTransactionId() noexcept
{
    return ++g_lastDeviceTransactionId;
}

ReplayChange ChangeBetween(const ReplayRequestSnapshot& last, const ReplayRequestSnapshot& next) noexcept
{
    if (next.gotoTime != last.gotoTime || next.hostTransactionId != last.hostTransactionId)
        return ReplayChange::Seek;
    return next.rate != last.rate ? ReplayChange::Speed : ReplayChange::None;
}

}  // namespace tarsk
