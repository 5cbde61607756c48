#include "foundation/com/Object.h"

#include <climits>

namespace tarsk::com {
namespace {

// The count during the final release: far enough from zero that a passing reference does not start it again.
constexpr long kDying = LONG_MIN / 2;

bool AddIfAbove(std::atomic<long>& count, long floor, long step)
{
    for (long seen = count; seen > floor;) {
        if (count.compare_exchange_weak(seen, seen + step))
            return true;
    }
    return false;
}

}  // namespace

bool ObjectRoot::TryAddRef() noexcept
{
    return AddIfAbove(m_references, 0, +1);
}

bool ObjectRoot::ReleaseUnlessLast() noexcept
{
    return AddIfAbove(m_references, 1, -1);
}

ULONG ObjectRoot::ReleaseReference() noexcept
{
    const long left = --m_references;
    if (left == 0) {
        m_references = kDying;
        FinalRelease();
        delete this;
    }
    return left;
}

HRESULT ObjectRoot::Query(REFIID iid, void** object) noexcept
{
    if (!object)
        return E_POINTER;
    *object = ComPtr(FindInterface(iid)).Detach();
    return *object ? S_OK : QueryOtherInterface(iid, object);
}

}  // namespace tarsk::com
