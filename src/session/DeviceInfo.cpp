#include "foundation/com/Com.h"
#include "session/IiDeviceInfo.h"

namespace tarsk {
namespace {

// An absent text is a null BSTR.
HRESULT ReturnText(BSTR* out, const std::wstring& text)
{
    if (!out || !text.empty())
        return com::Return(out, text);
    *out = nullptr;
    return S_OK;
}

// Describes one recorder. It never changes once it is handed out, so it needs no lock.
class CoDeviceInfo : public com::Object<com::Dual<IDeviceInfo>, com::Dual<IDeviceInfo4>, IiDeviceInfo> {
public:
    void SetInfo(DeviceInfoRecord record) override { m_record = std::move(record); }

    HRESULT get_Name(BSTR* name) noexcept override { return ReturnText(name, m_record.name); }
    HRESULT get_IPAddress(BSTR* address) noexcept override { return ReturnText(address, m_record.ipAddress); }
    HRESULT get_MacAddress(BSTR* address) noexcept override { return ReturnText(address, m_record.macAddress); }
    HRESULT get_URL(BSTR* url) noexcept override { return ReturnText(url, m_record.url); }
    HRESULT get_ProgID(BSTR* progId) noexcept override { return ReturnText(progId, m_record.progId); }
    HRESULT get_Type(DeviceTypeEnum* type) noexcept override { return com::Return(type, m_record.type); }
    HRESULT get_SubType(DeviceSubtypeEnum* subType) noexcept override { return com::Return(subType, m_record.subType); }
    HRESULT get_Description(BSTR* text) noexcept override { return ReturnText(text, m_record.description); }
    HRESULT get_Audio(VARIANT_BOOL* hasAudio) noexcept override { return com::Return(hasAudio, m_record.hasAudio); }
    HRESULT get_SoftwareVersion(BSTR* version) noexcept override
    {
        return ReturnText(version, m_record.softwareVersion);
    }

private:
    DeviceInfoRecord m_record;
};

}  // namespace

ComPtr<IiDeviceInfo> CreateDeviceInfo()
{
    return com::Make<CoDeviceInfo>();
}

}  // namespace tarsk
