#include "foundation/Sync.h"

#include <algorithm>
#include <system_error>

namespace tarsk {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

Deadline::Deadline(milliseconds timeout) noexcept
    : m_end(timeout == kForever ? steady_clock::time_point::max() : steady_clock::now() + timeout)
{
}

milliseconds Deadline::RemainingAt(steady_clock::time_point now) const noexcept
{
    if (m_end == steady_clock::time_point::max())
        return kForever;
    return std::max(std::chrono::ceil<milliseconds>(m_end - now), milliseconds::zero());
}

DWORD ToWaitTime(milliseconds timeout) noexcept
{
    return static_cast<DWORD>(std::clamp<milliseconds::rep>(timeout.count(), 0, INFINITE));
}

CEvent::CEvent(ResetMode mode) : m_event(CreateEventW(nullptr, mode == ResetMode::Manual, FALSE, nullptr))
{
    if (!m_event)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
}

bool CEvent::Wait(milliseconds timeout) const noexcept
{
    return WaitForSingleObject(Handle(), ToWaitTime(timeout)) == WAIT_OBJECT_0;
}

}  // namespace tarsk
