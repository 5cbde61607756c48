// The collections of a device's inputs, relays and outputs.
#include "foundation/com/Enumerator.h"
#include "host/Host.h"

namespace lumora {
namespace {

// One template serves all six kinds of collection. The host fills it through Add and clients read
// it through Interface; m_lock guards the items for both.
template <class Interface, class Item>
class Collection : public com::Object<com::Dual<Interface>, IHostCollectionFill> {
public:
    HRESULT Add(IUnknown* item) override
    {
        CScopedLock lock(m_lock);
        return com::Guard([&] { m_items.push_back(ComPtr<IUnknown>(item).As<Item>()); });
    }

    HRESULT get_Count(long* count) override
    {
        CScopedLock lock(m_lock);
        return com::Return(count, m_items.size());
    }

    HRESULT get_Item(VARIANT index, Item** item) override
    {
        com::Variant position;
        // Any variant that converts to a number will do: a string "2" gets the second item. One
        // that does not convert counts as 0, which is no position, so ReturnItem answers
        // E_INVALIDARG.
        const bool isNumber = SUCCEEDED(VariantChangeType(&position, &index, 0, VT_I4));
        CScopedLock lock(m_lock);
        return ReturnItem(item, m_items, isNumber ? position.lVal : 0);
    }

    HRESULT get__NewEnum(IUnknown** enumerator) override
    {
        CScopedLock lock(m_lock);
        return com::ReturnFrom(enumerator, [&] {
            // The enumerator gets a list of its own, built under the lock. An item added
            // afterwards is in the collection but not in an enumeration already begun.
            return com::Make<com::VariantEnumerator>(std::vector<com::Variant>(m_items.begin(), m_items.end()));
        });
    }

private:
    CCriticalSection m_lock;
    std::vector<ComPtr<Item>> m_items;
};

}  // namespace

ComPtr<IUnknown> CreateVideoInputs()
{
    return MakeUnknown<Collection<IVideoInputs, IVideoInput>>();
}

ComPtr<IUnknown> CreateAudioInputs()
{
    return MakeUnknown<Collection<IAudioInputs, IAudioInput>>();
}

ComPtr<IUnknown> CreateRelays()
{
    return MakeUnknown<Collection<IRelays, IRelay>>();
}

ComPtr<IUnknown> CreateAlarmInputs()
{
    return MakeUnknown<Collection<IAlarmInputs, IAlarmInput>>();
}

ComPtr<IUnknown> CreateAudioOutputs()
{
    return MakeUnknown<Collection<IAudioOutputs, IAudioOutput>>();
}

ComPtr<IUnknown> CreateVideoOutputs()
{
    return MakeUnknown<Collection<IVideoOutputs, IVideoOutput>>();
}

}  // namespace lumora
