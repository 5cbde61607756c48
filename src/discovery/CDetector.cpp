// The discovery worker: it scans the network with the probe of its mode, and keeps the list of the recorders that
// answer.
#include "discovery/IiDetector.h"

#include <vector>

#include "discovery/IiProbe.h"
#include "foundation/WideText.h"
#include "foundation/domain/Helpers.h"
#include "foundation/log/Log.h"
#include "session/IiDeviceInfo.h"

namespace tarsk {
namespace {

// Also bounds the device list, whatever is sent: it holds only what the scans of the last `maxSilence` have read.
constexpr int kMaxPassesPerScan = 101;

ComPtr<IDeviceInfo> MakeDeviceInfo(const DeviceReply& reply)
{
    DeviceInfoRecord record;
    record.name = Utf8ToWide(reply.name);
    record.ipAddress = Utf8ToWide(reply.ipAddress);
    record.macAddress = Utf8ToWide(reply.macAddress);
    record.url = Utf8ToWide(reply.Url());
    record.type = GetDeviceSeries(reply.model);
    record.description = Utf8ToWide(reply.Description());

    const ComPtr<IiDeviceInfo> info = CreateDeviceInfo();
    info->SetInfo(std::move(record));
    return info.As<IDeviceInfo>();
}

struct DetectedDevice {
    bool IsSenderOf(const DeviceReply& reply) const noexcept
    {
        return ipAddress == reply.ipAddress && EqualsNoCase(macAddress, reply.macAddress) && port == reply.httpPort;
    }

    std::string ipAddress;
    std::string macAddress;
    uint32_t port;
    DWORD lastReplyTick;
};

class CDetector : public IiDetector {
public:
    void StartDetect(const DetectorOptions& options) override;

private:
    void FinalRelease() noexcept override;
    bool IsStopping() const noexcept { return m_stop.Wait(std::chrono::milliseconds::zero()); }

    void DetectorThread();
    void DoStartDetect();
    void DoStopDetect() noexcept;
    void Scan();
    void HandleDetectorResponses();
    bool NoteReply(const std::optional<DeviceReply>& reply);
    void CheckRemoveDevice();

    DetectorOptions m_options;
    CEvent m_stop{ResetMode::Manual};

    CCriticalSection m_scanLock;       // guards all below; taken before the listener list's lock
    std::unique_ptr<IiProbe> m_probe;  // set before the thread starts, and kept
    std::vector<DetectedDevice> m_devices;
};

void CDetector::StartDetect(const DetectorOptions& options)
{
    m_options = options;
    m_probe = options.mode == DiscoveryMode::WithinSubnet ? CreateBroadcastProbe() : CreateMulticastProbe();
    StartThread([this] { DetectorThread(); });
}

// The sockets are closed here and not by the thread, or a detector that is started next could find the port taken.
void CDetector::FinalRelease() noexcept
{
    m_stop.Set();
    DoStopDetect();
}

void CDetector::DetectorThread()
{
    DoStartDetect();
    while (!m_stop.Wait(m_options.scanPeriod))
        Scan();
    LOG_OPERATE("Detector thread end.");
}

void CDetector::DoStartDetect()
{
    CScopedLock lock(m_scanLock);
    if (IsStopping())
        return;

    LOG_ENTRY();
    if (!m_probe->Open()) {
        Notify(&_IiDetectorEvents::OnDetectFailed);
        m_probe->Close();
    }
}

void CDetector::DoStopDetect() noexcept
{
    CScopedLock lock(m_scanLock);
    LOG_ENTRY();
    if (m_probe)  // there is none when the worker was never started
        m_probe->Close();
}

void CDetector::Scan()
{
    LOG_OPERATE("Scan the network to find new/removed devices with %s mode.", m_probe->ModeName());
    CScopedLock lock(m_scanLock);
    if (!m_probe->IsOpen())
        return;

    m_probe->SendDetectorRequest();
    HandleDetectorResponses();
    CheckRemoveDevice();
}

void CDetector::HandleDetectorResponses()
{
    const IiProbe::ReplyNote note = [this](const std::optional<DeviceReply>& reply) { return NoteReply(reply); };
    for (int pass = 0; pass < kMaxPassesPerScan && !IsStopping(); ++pass) {
        if (m_probe->ReceiveOne(pass == 0, note) == IiProbe::Pass::Last)
            return;
    }
}

// True when the reply is that of a new device, which is then reported.
bool CDetector::NoteReply(const std::optional<DeviceReply>& reply)
{
    if (!reply)
        return false;

    for (DetectedDevice& device : m_devices) {
        if (device.IsSenderOf(*reply)) {
            device.lastReplyTick = GetTickCount();
            return false;
        }
    }
    m_devices.push_back({reply->ipAddress, reply->macAddress, reply->httpPort, GetTickCount()});
    LOG_OPERATE("Detector find new device: IP=%s, Mac=%s, Port=%u.", reply->ipAddress.c_str(),
                reply->macAddress.c_str(), reply->httpPort);
    Notify(&_IiDetectorEvents::OnDeviceDetected2, MakeDeviceInfo(*reply));
    return true;
}

void CDetector::CheckRemoveDevice()
{
    const auto isSilent = [this, now = GetTickCount()](const DetectedDevice& device) {
        return std::chrono::milliseconds(now - device.lastReplyTick) > m_options.maxSilence;
    };
    for (const DetectedDevice& device : m_devices) {
        if (!isSilent(device))
            continue;
        LOG_DEBUG("Detector: Device removed: ip=%s  port=%u  time=%lu", device.ipAddress.c_str(), device.port,
                  device.lastReplyTick);
        Notify(&_IiDetectorEvents::OnDeviceRemoved, Utf8ToWide(device.ipAddress));
    }
    std::erase_if(m_devices, isSilent);
}

}  // namespace

std::shared_ptr<IiDetector> CreateDetectorWorker()
{
    return MakeRefCounted<CDetector>();
}

}  // namespace tarsk
