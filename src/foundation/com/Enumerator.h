/*
 * Implements the standard COM enumerator methods over a private vector that does not change after
 * construction. The position is the one thing that moves, and the lock guards it, so several
 * threads may share an enumerator.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/Sync.h"
#include "foundation/com/Object.h"
#include "foundation/com/Return.h"

namespace tarsk::com {

// An IEnum… interface over a snapshot. `Copy` turns a stored item into an element that the caller owns.
template <class Interface, class Item, auto Copy>
class Enumerator : public Object<Interface> {
public:
    explicit Enumerator(std::vector<Item> items, size_t position = 0) : m_items(std::move(items)), m_position(position)
    {
    }

    HRESULT Next(ULONG count, std::invoke_result_t<decltype(Copy), const Item&>* elements,
                 ULONG* fetched) noexcept override
    {
        // The IEnum contract lets the caller omit the fetched count when asking for a single
        // element.
        if (!elements || (!fetched && count != 1))
            return E_POINTER;

        CScopedLock lock(m_lock);
        // Counted outside the Guard, so that if Copy throws, the caller still learns how many
        // elements it already owns.
        ULONG taken = 0;
        const HRESULT result = Guard([&] {
            for (; taken < count && m_position < m_items.size(); ++taken)
                elements[taken] = Copy(m_items[m_position++]);
            return taken == count ? S_OK : S_FALSE;
        });
        Return(fetched, taken);
        return result;
    }

    HRESULT Skip(ULONG count) noexcept override
    {
        CScopedLock lock(m_lock);
        // With 5 items and the position at 3, Skip(4) wants 7, stops at 5 and gives S_FALSE.
        const size_t wanted = m_position + count;
        m_position = std::min(wanted, m_items.size());
        return m_position == wanted ? S_OK : S_FALSE;
    }

    HRESULT Reset() noexcept override
    {
        CScopedLock lock(m_lock);
        m_position = 0;
        return S_OK;
    }

    HRESULT Clone(Interface** clone) noexcept override
    {
        CScopedLock lock(m_lock);
        // The clone gets its own copy of the items and starts at the current position; after that
        // the two move independently.
        return ReturnFrom(clone, [&] { return Make<Enumerator>(m_items, m_position); });
    }

private:
    const std::vector<Item> m_items;
    CCriticalSection m_lock;
    size_t m_position;
};

inline VARIANT CopyVariant(const Variant& item)
{
    // Detach empties the temporary, so its destructor does not free what the caller now owns.
    return Variant(item).Detach();
}

using VariantEnumerator = Enumerator<IEnumVARIANT, Variant, CopyVariant>;

}  // namespace tarsk::com
