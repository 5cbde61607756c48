// The discovery worker: it probes the network, and keeps the list of the recorders that answer.
#include "discovery/IiDetector.h"

#include <array>
#include <vector>

#include <ws2tcpip.h>

#include "discovery/Datagrams.h"
#include "foundation/Helpers.h"
#include "foundation/Log.h"
#include "foundation/WideText.h"
#include "session/IiDeviceInfo.h"

// The log gets the text and Winsock's error code, the trace channel the text alone.
#define REPORT_ERROR(text, codeFormat) (LOG_ERROR(text codeFormat, WSAGetLastError()), TRACE_ERROR(text))

// Whether a step of the start has succeeded; if not, it is reported.
#define CHECK_STEP(succeeded, text) ((succeeded) || (REPORT_ERROR(text, " Error code=%d."), false))

namespace tarsk {
namespace {

constexpr uint16_t kWithinSubnetPort = 5050;
constexpr uint16_t kCrossSubnetPort = 37810;
constexpr uint32_t kMulticastGroup = 0xEFFF'FFFB;  // 239.255.255.251
constexpr char kMulticastTtl = 64;
constexpr timeval kSelectTimeout{.tv_sec = 0, .tv_usec = 10};

// Also bounds the device list, whatever is sent: it holds only what the scans of the last `maxSilence` have read.
constexpr int kMaxPassesPerScan = 101;

// An IPv4 address and a port, in the forms that Winsock takes.
struct Endpoint : sockaddr_in {
    Endpoint(uint32_t address, uint16_t port) noexcept : sockaddr_in{}
    {
        sin_family = AF_INET;
        sin_addr.s_addr = htonl(address);
        sin_port = htons(port);
    }

    const sockaddr* Get() const noexcept { return reinterpret_cast<const sockaddr*>(this); }
};

// Not inherited, or a child process of the host would keep the port.
UniqueSocket OpenUdpSocket(DWORD flags = 0) noexcept
{
    return UniqueSocket(
        WSASocketA(AF_INET, SOCK_DGRAM, 0, nullptr, 0, flags | WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

template <class Value>
bool SetOption(const UniqueSocket& socket, int level, int name, const Value& value) noexcept
{
    return setsockopt(socket.Get(), level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

bool SetNonBlocking(const UniqueSocket& socket) noexcept
{
    u_long isOn = TRUE;
    return ioctlsocket(socket.Get(), FIONBIO, &isOn) == 0;
}

bool Bind(const UniqueSocket& socket, const Endpoint& local) noexcept
{
    return bind(socket.Get(), local.Get(), sizeof local) == 0;
}

bool SendTo(const UniqueSocket& socket, const Endpoint& peer, std::string_view datagram) noexcept
{
    return sendto(socket.Get(), datagram.data(), static_cast<int>(datagram.size()), 0, peer.Get(), sizeof peer) >= 0;
}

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
    enum class Pass { GoOn, Last };

    void FinalRelease() noexcept override;
    bool IsStopping() const noexcept { return m_stop.Wait(std::chrono::milliseconds::zero()); }
    bool IsWithinSubnet() const noexcept { return m_options.mode == DiscoveryMode::WithinSubnet; }

    void DetectorThread();
    void DoStartDetect();
    void DoStopDetect() noexcept;
    void Scan();

    bool OpenWithinSubnet();
    bool OpenCrossSubnet();
    uint32_t GetLocalIP() const noexcept;
    bool JoinGroup(const Endpoint& local) noexcept;
    void CloseSockets() noexcept;
    static void CloseSocketTemplate(UniqueSocket& socket) noexcept;

    void SendDetectorRequest() const;
    void HandleDetectorResponses();
    Pass ReceiveWithinSubnet();
    Pass ReceiveCrossSubnet();
    std::optional<std::span<const uint8_t>> Receive() noexcept;

    bool NoteReply(const std::optional<DeviceReply>& reply);
    void CheckRemoveDevice();

    DetectorOptions m_options;
    CEvent m_stop{ResetMode::Manual};

    CCriticalSection m_scanLock;  // guards all below; taken before the listener list's lock
    UniqueSocket m_socket;        // receives the replies, and sends the probe across subnets
    UniqueSocket m_broadcastSocket;
    UniqueSocket m_joinedSocket;
    std::array<uint8_t, kDatagramBufferSize> m_buffer{};
    std::vector<DetectedDevice> m_devices;
    bool m_hasTimedOut = false;  // in this scan
};

void CDetector::StartDetect(const DetectorOptions& options)
{
    m_options = options;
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
    if (!(IsWithinSubnet() ? OpenWithinSubnet() : OpenCrossSubnet())) {
        Notify(&_IiDetectorEvents::OnDetectFailed);
        CloseSockets();
    }
}

void CDetector::DoStopDetect() noexcept
{
    CScopedLock lock(m_scanLock);
    LOG_ENTRY();
    CloseSockets();
}

void CDetector::Scan()
{
    LOG_OPERATE("Scan the network to find new/removed devices with %s mode.",
                IsWithinSubnet() ? "within subnet" : "cross subnet");
    CScopedLock lock(m_scanLock);
    if (!m_socket)
        return;

    SendDetectorRequest();
    HandleDetectorResponses();
    CheckRemoveDevice();
}

bool CDetector::OpenWithinSubnet()
{
    m_broadcastSocket = OpenUdpSocket();
    if (!CHECK_STEP(m_broadcastSocket, "socket() failed!") ||
        !CHECK_STEP(SetOption(m_broadcastSocket, SOL_SOCKET, SO_BROADCAST, TRUE),
                    "setsockopt() set broadcast send failed!") ||
        !CHECK_STEP(Bind(m_broadcastSocket, {INADDR_ANY, 0}), "bind() failed!"))
        return false;

    m_socket = OpenUdpSocket();
    if (!CHECK_STEP(m_socket, "socket() failed!") ||
        !CHECK_STEP(SetNonBlocking(m_socket), "ioctlsocket() set non-blocking failed!") ||
        !CHECK_STEP(Bind(m_socket, {INADDR_ANY, kWithinSubnetPort}), "Recv socket bind() failed!"))
        return false;

    LOG_DEBUG("Recv socket bind() success");
    return true;
}

bool CDetector::OpenCrossSubnet()
{
    m_socket = OpenUdpSocket(WSA_FLAG_MULTIPOINT_C_LEAF | WSA_FLAG_MULTIPOINT_D_LEAF);
    if (!CHECK_STEP(m_socket, "WSASocket() failed!"))
        return false;

    SetOption(m_socket, IPPROTO_IP, IP_MULTICAST_TTL, kMulticastTtl);
    const Endpoint local(GetLocalIP(), kCrossSubnetPort);
    return CHECK_STEP(SetOption(m_socket, SOL_SOCKET, SO_REUSEADDR, TRUE), "setsockopt() failed!") &&
           CHECK_STEP(Bind(m_socket, local), "bind() failed!") &&
           CHECK_STEP(JoinGroup(local), "WSAJoinLeaf() failed!") &&
           CHECK_STEP(SetNonBlocking(m_socket), "ioctlsocket() set non-blocking failed!");
}

// The address of the interface through which a broadcast would leave; INADDR_ANY when there is none.
uint32_t CDetector::GetLocalIP() const noexcept
{
    Endpoint everyone(INADDR_BROADCAST, 0);
    sockaddr_in local{};
    DWORD size = 0;
    const bool isRouted = WSAIoctl(m_socket.Get(), SIO_ROUTING_INTERFACE_QUERY, &everyone, sizeof everyone, &local,
                                   sizeof local, &size, nullptr, nullptr) == 0;
    return isRouted ? ntohl(local.sin_addr.s_addr) : INADDR_ANY;
}

bool CDetector::JoinGroup(const Endpoint& local) noexcept
{
    const Endpoint group(kMulticastGroup, kCrossSubnetPort);
    const SOCKET joined =
        WSAJoinLeaf(m_socket.Get(), group.Get(), sizeof group, nullptr, nullptr, nullptr, nullptr, JL_BOTH);
    if (joined == INVALID_SOCKET)  // as always under Wine
        return SetOption(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, ip_mreq{group.sin_addr, local.sin_addr});

    // A leaf may be given its own socket back, which must not be closed twice.
    if (joined != m_socket.Get())
        m_joinedSocket = UniqueSocket(joined);
    return true;
}

void CDetector::CloseSockets() noexcept
{
    for (UniqueSocket* socket : {&m_broadcastSocket, &m_socket, &m_joinedSocket})
        CloseSocketTemplate(*socket);
}

void CDetector::CloseSocketTemplate(UniqueSocket& socket) noexcept
{
    if (!socket)
        return;
    LOG_WARNING("closesocket socket=%d.", static_cast<int>(socket.Get()));
    if (closesocket(socket.Detach()) != 0)
        REPORT_ERROR("CloseSocketTemplate() failed!", " Winsock error=%d");
}

void CDetector::SendDetectorRequest() const
{
    if (IsWithinSubnet()) {
        if (!SendTo(m_broadcastSocket, {INADDR_BROADCAST, kWithinSubnetPort}, MakeWithinSubnetProbe()))
            REPORT_ERROR("sendto broadcast failed!", " error=%d.");
    } else if (!SendTo(m_socket, {kMulticastGroup, kCrossSubnetPort}, MakeCrossSubnetProbe())) {
        REPORT_ERROR("WSASendTo() failed!", " error=%d.");
    }
}

// Hardly waits: a reply that is not here yet is read by the next scan.
void CDetector::HandleDetectorResponses()
{
    m_hasTimedOut = false;
    for (int pass = 0; pass < kMaxPassesPerScan && !IsStopping(); ++pass) {
        if ((IsWithinSubnet() ? ReceiveWithinSubnet() : ReceiveCrossSubnet()) == Pass::Last)
            return;
    }
}

CDetector::Pass CDetector::ReceiveWithinSubnet()
{
    if (const auto datagram = Receive()) {
        NoteReply(ParseDeviceInfoWithinSubnet(*datagram));
        return Pass::GoOn;
    }
    const bool wasTooLong = WSAGetLastError() == WSAEMSGSIZE;  // replies may be waiting behind it
    REPORT_ERROR("recvfrom() failed!", " Winsock error=%d");
    return wasTooLong ? Pass::GoOn : Pass::Last;
}

CDetector::Pass CDetector::ReceiveCrossSubnet()
{
    fd_set readable{1, {m_socket.Get()}};
    fd_set failed = readable;
    timeval timeout = kSelectTimeout;
    const int ready = select(0, &readable, nullptr, &failed, &timeout);
    if (ready == SOCKET_ERROR) {
        REPORT_ERROR("Winsock error", "=%d");
    } else if (ready == 0) {
        // Once a scan is enough: a quiet network would otherwise fill the log.
        if (!std::exchange(m_hasTimedOut, true))
            LOG_ERROR("select time out!");
    } else if (const auto datagram = Receive()) {
        if (HasCrossSubnetMagic(*datagram) && !NoteReply(ParseDeviceInfoCrossSubnet(*datagram)))
            LOG_ERROR("Parse data failed!");
    } else if (const int error = WSAGetLastError(); error == WSAEWOULDBLOCK || error == WSAEMSGSIZE) {
        REPORT_ERROR("recvfrom() failed!", " error=%d ");
        return error == WSAEMSGSIZE ? Pass::GoOn : Pass::Last;
    }
    return Pass::GoOn;
}

std::optional<std::span<const uint8_t>> CDetector::Receive() noexcept
{
    const int size = recv(m_socket.Get(), reinterpret_cast<char*>(m_buffer.data()), kDatagramBufferSize, 0);
    if (size == SOCKET_ERROR)
        return std::nullopt;
    return std::span(m_buffer).first(size);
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
