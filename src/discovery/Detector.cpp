#include "discovery/Detector.h"

#include "foundation/ThreadHook.h"
#include "foundation/com/Com.h"
#include "foundation/log/Log.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

class CoDetector;

// Carries the worker's events to the client's thread. A message keeps its target alive, so the target is this object
// and not the detector: the client's last release ends the discovery even while messages are waiting.
class DetectorCourier : public com::Object<com::Internal>, public CThreadHook, public _IiDetectorEvents {
public:
    explicit DetectorCourier(CoDetector& detector) : CThreadHook(GetCurrentThreadId()), m_detector(&detector) {}

    // From now on, messages are dropped.
    void Dismiss() noexcept;

private:
    void OnDeviceDetected2(const ComPtr<IDeviceInfo>& device) override { PostMessage(kDeviceDetected2, device); }
    void OnDeviceRemoved(const std::wstring& ipAddress) override { PostMessage(kDeviceRemoved, ipAddress); }
    void OnDetectFailed() override {}  // the host has no event for it

    void HookDeviceDetected2(const ComPtr<IDeviceInfo>& device);
    void HookDeviceRemoved(const std::wstring& ipAddress);
    ComPtr<CoDetector> Recipient() const noexcept;

    static inline const HookMessageEntry kDeviceDetected2{"WM_DEVICEDETECTOR_DEVICEDETECTED2",
                                                          &DetectorCourier::HookDeviceDetected2};
    static inline const HookMessageEntry kDeviceRemoved{"WM_DEVICEDETECTOR_DEVICEREMOVED",
                                                        &DetectorCourier::HookDeviceRemoved};

    CCriticalSection m_lock;
    CoDetector* m_detector;
};

class CoDetector : public com::Object<IOpenDeviceDetect, com::Events<_IOpenDeviceDetectEvents>, com::ClassInfo> {
public:
    explicit CoDetector(const DetectorOptions& options) : m_options(options) {}

    HRESULT Detect() noexcept override;
    HRESULT CancelDetect() noexcept override;
    HRESULT SetDeviceDiscoveryMode(DiscoveryModeEnum mode) noexcept override;

    // Recorders that share an address are always told apart, by MAC address and port.
    HRESULT SetEnableDuplicateIPAddr(VARIANT_BOOL /*isEnabled*/) noexcept override { return S_OK; }

    void Fire_DeviceDetected2(IDeviceInfo* device) { Fire(&_IOpenDeviceDetectEvents::DeviceDetected2, device); }
    void Fire_DeviceRemoved(BSTR address) { Fire(&_IOpenDeviceDetectEvents::DeviceRemoved, address, ateIpAddress); }

private:
    enum class State { Idle, Detecting, Cancelled };

    void FinalRelease() noexcept override;
    REFCLSID ClassId() const noexcept override { return CLSID_CoDetector; }

    const ComPtr<DetectorCourier> m_courier = com::Make<DetectorCourier>(*this);

    CCriticalSection m_lock;
    State m_state = State::Idle;
    DetectorOptions m_options;
    std::shared_ptr<IiDetector> m_worker;  // while Detecting
};

void DetectorCourier::Dismiss() noexcept
{
    CScopedLock lock(m_lock);
    m_detector = nullptr;
}

ComPtr<CoDetector> DetectorCourier::Recipient() const noexcept
{
    CScopedLock lock(m_lock);
    return ComPtr<CoDetector>::Adopt(m_detector && m_detector->TryAddRef() ? m_detector : nullptr);
}

void DetectorCourier::HookDeviceDetected2(const ComPtr<IDeviceInfo>& device)
{
    if (const ComPtr<CoDetector> detector = Recipient())
        detector->Fire_DeviceDetected2(device.Get());
}

void DetectorCourier::HookDeviceRemoved(const std::wstring& ipAddress)
{
    if (const ComPtr<CoDetector> detector = Recipient())
        detector->Fire_DeviceRemoved(com::Bstr(ipAddress).Get());
}

void CoDetector::FinalRelease() noexcept
{
    m_courier->Dismiss();
    CancelDetect();
}

HRESULT CoDetector::Detect() noexcept
{
    LOG_ENTRY();
    CScopedLock lock(m_lock);
    if (m_state != State::Idle)
        return E_UNEXPECTED;

    return com::Guard([&] {
        auto worker = CreateDetectorWorker();
        worker->AddSink(m_courier.Get());
        worker->StartDetect(m_options);
        m_worker = std::move(worker);
        m_state = State::Detecting;
    });
}

HRESULT CoDetector::CancelDetect() noexcept
{
    CScopedLock lock(m_lock);
    if (m_state != State::Detecting)
        return E_UNEXPECTED;

    m_state = State::Cancelled;
    m_worker->RemoveSink(m_courier.Get());
    m_worker.reset();
    return S_OK;
}

HRESULT CoDetector::SetDeviceDiscoveryMode(DiscoveryModeEnum mode) noexcept
{
    LOG_OPERATE("Discover mode :%d.", mode);
    CScopedLock lock(m_lock);
    if (mode == dmeCrossSubnet)
        m_options.mode = DiscoveryMode::CrossSubnet;
    else if (mode == dmeWithinSubnet)
        m_options.mode = DiscoveryMode::WithinSubnet;
    return S_OK;
}

}  // namespace

ComPtr<IUnknown> CreateDetector()
{
    return CreateDetector({});
}

ComPtr<IUnknown> CreateDetector(const DetectorOptions& options)
{
    return com::Make<CoDetector>(options).As<IUnknown>();
}

}  // namespace tarsk
