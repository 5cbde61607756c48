/*
 * Passes a device detector's reports on to two plain functions, one for a device found and one for
 * the IP address of a device removed.
 */
#include "client/DetectorSink.h"

#include "foundation/com/Object.h"

namespace client {
namespace {

class DetectorSink : public com::Object<_IOpenDeviceDetectEvents> {
public:
    explicit DetectorSink(DetectorHandlers handlers) : m_handlers(std::move(handlers)) {}

    // Devices are taken from DeviceDetected2 alone, which brings the device object that the found
    // handler needs.
    HRESULT DeviceDetected(BSTR /*address*/) override { return E_NOTIMPL; }

    HRESULT DeviceDetected2(IDeviceInfo* device) override
    {
        return com::Guard([&] { m_handlers.found(ComPtr(device)); });
    }

    HRESULT DeviceRemoved(BSTR address, AddressTypeEnum type) override
    {
        // The removed handler expects an IP address, so any other type is turned away before it
        // runs.
        if (type != ateIpAddress)
            return E_INVALIDARG;
        return com::Guard([&] { m_handlers.removed(tarsk::WideToUtf8(com::View(address))); });
    }

private:
    const DetectorHandlers m_handlers;
};

}  // namespace

ComPtr<IUnknown> MakeDetectorSink(DetectorHandlers handlers)
{
    return com::Make<DetectorSink>(std::move(handlers)).As<IUnknown>();
}

}  // namespace client
