#include "device/IiQORCollection.h"

#include "foundation/com/Com.h"
#include "foundation/com/Enumerator.h"
#include "session/DeviceLock.h"

namespace tarsk {
namespace {

constexpr size_t kCapacity = 10;

class CoQORCollection : public com::Object<com::Dual<IQORCollection>, IiQORCollection> {
public:
    void SetOwner(std::shared_ptr<IiProxyData> owner) override { m_owner = std::move(owner); }
    bool Add(const VARIANT& value) override;
    size_t GetCount() const override { return m_items.size(); }
    void Clear() override { m_items.clear(); }

    HRESULT get_Count(long* count) noexcept override;
    HRESULT get_Item(long index, VARIANT* value) noexcept override;
    HRESULT get__NewEnum(IUnknown** enumerator) noexcept override;

private:
    std::shared_ptr<IiProxyData> m_owner;
    std::vector<com::Variant> m_items;
};

bool CoQORCollection::Add(const VARIANT& value)
{
    if (GetCount() == kCapacity)
        return false;
    m_items.emplace_back(value);
    return true;
}

HRESULT CoQORCollection::get_Count(long* count) noexcept
{
    return Locked(*m_owner, [&] { return com::Return(count, GetCount()); });
}

HRESULT CoQORCollection::get_Item(long index, VARIANT* value) noexcept
{
    return Locked(*m_owner, [&] {
        if (index < 1 || std::cmp_greater(index, GetCount()))
            return E_INVALIDARG;
        return com::Return(value, m_items[index - 1]);
    });
}

HRESULT CoQORCollection::get__NewEnum(IUnknown** enumerator) noexcept
{
    return Locked(*m_owner, [&] {
        return com::ReturnFrom(enumerator, [&] { return com::Make<com::VariantEnumerator>(m_items); });
    });
}

}  // namespace

ComPtr<IiQORCollection> CreateQORCollection()
{
    return com::Make<CoQORCollection>();
}

}  // namespace tarsk
