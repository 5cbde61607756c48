#include "streaming/IiStreamItem.h"

#include <limits>

#include "foundation/Recycler.h"
#include "foundation/com/Com.h"

namespace tarsk {
namespace {

constexpr ULONG kHierarchyLevel = 3;
constexpr DATE kUnknownTime = std::numeric_limits<DATE>::quiet_NaN();

struct StreamItemPart : IiStreamItem {
    IUnknown* Find(REFIID iid) noexcept { return iid == __uuidof(IStreamItem) ? this : nullptr; }
};

// A stream makes two a frame, so their storage is kept for the next.
class CoStreamItem : public com::Object<StreamItemPart>, public PooledStorage<CoStreamItem> {
public:
    explicit CoStreamItem(StreamItemValues values) : m_values(std::move(values)) {}

    DATE GetDeviceTime() const noexcept override { return m_values.deviceTime; }

    HRESULT get_CodingType(GUID* coding) noexcept override { return com::Return(coding, m_values.coding); }
    HRESULT get_DeviceTime(DATE* time) noexcept override { return com::Return(time, m_values.deviceTime); }
    HRESULT get_ArrivalTime(DATE* time) noexcept override { return com::Return(time, kUnknownTime); }
    HRESULT get_Flags(ULONG* flags) noexcept override { return com::Return(flags, m_values.flags); }
    HRESULT get_HierarchyLevel(ULONG* level) noexcept override { return com::Return(level, kHierarchyLevel); }
    HRESULT get_Payload(IBuffer** payload) noexcept override { return com::Return(payload, m_values.payload); }

private:
    const StreamItemValues m_values;
};

}  // namespace

ComPtr<IiStreamItem> CreateStreamItem(StreamItemValues values)
{
    return com::Make<CoStreamItem>(std::move(values));
}

}  // namespace tarsk
