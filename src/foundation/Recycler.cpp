#include "foundation/Recycler.h"

#include <algorithm>
#include <array>

namespace tarsk {
namespace {

// Constant-initialised, and never destroyed, so that the last object may go at any time, also while the module
// unloads. A module has a recycler for each kind of storage that it keeps, a handful.
class Recyclers {
public:
    bool Add(CRecyclerBase* recycler) noexcept
    {
        const Exclusive lock(m_lock);
        const auto free = std::ranges::find(m_all, nullptr);
        if (free == m_all.end())
            return false;
        *free = recycler;
        return true;
    }

    void Remove(CRecyclerBase* recycler) noexcept
    {
        const Exclusive lock(m_lock);
        std::ranges::replace(m_all, recycler, nullptr);
    }

    template <class Action>
    void ForEach(Action action) noexcept
    {
        const Exclusive lock(m_lock);
        for (CRecyclerBase* recycler : m_all) {
            if (recycler)
                action(*recycler);
        }
    }

private:
    class Exclusive {
    public:
        explicit Exclusive(SRWLOCK& lock) noexcept : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;
        ~Exclusive() { ReleaseSRWLockExclusive(&m_lock); }

    private:
        SRWLOCK& m_lock;
    };

    static constexpr size_t kMost = 16;

    SRWLOCK m_lock = SRWLOCK_INIT;
    std::array<CRecyclerBase*, kMost> m_all{};
};

constinit Recyclers g_recyclers;

}  // namespace

CRecyclerBase::CRecyclerBase() noexcept : m_isListed(g_recyclers.Add(this)) {}

CRecyclerBase::~CRecyclerBase()
{
    g_recyclers.Remove(this);
}

void ReleaseRecycledStorage() noexcept
{
    g_recyclers.ForEach([](CRecyclerBase& recycler) { recycler.ReleaseAll(); });
}

}  // namespace tarsk
