#include "session/IiProxyCore.h"

#include <openssl/crypto.h>

#include <string_view>

#include "foundation/Module.h"
#include "foundation/WideText.h"
#include "foundation/com/Com.h"
#include "foundation/h264/Diagnostics.h"
#include "foundation/log/Log.h"
#include "foundation/log/PluginLog.h"
#include "foundation/log/TraceChannel.h"

#include "TarskProxy.h"
#include "TarskProxyVersion.h"

namespace tarsk {
namespace {

constexpr unsigned kTraceLevel = 3;
constexpr char kStatus[] = "QOR.Morvane.DeviceProxy is alive";

// Windows' own version: GetVersionEx gives that of the host's manifest.
std::string WindowsVersion()
{
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW)};
    const auto get = reinterpret_cast<GetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (!get || get(&version) != 0)
        return "unknown";
    return Format("%lu.%lu.%lu", version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
}

// A failure that a COM method or a worker's step caught, logged at the line that threw it where that is known.
void LogFailure(HRESULT result, const LogSite& where, const char* what) noexcept
{
    if (where.file)
        WriteLog(LogLevel::Error, where, "Failed with error 0x%08lX.", result);
    else if (what)
        LOG_ERROR("Failed with error 0x%08lX: %s.", result, what);
    else
        LOG_ERROR("Failed with error 0x%08lX.", result);
}

// The H.264 parsers' details of a picture that they could not read, a line of the log for each line of theirs.
void LogDiagnostic(const char* message) noexcept
{
    const std::string_view text = message;
    if (const auto end = text.find_last_not_of("\r\n"); end != std::string_view::npos)
        LOG_WARNING("%.*s", static_cast<int>(end + 1), text.data());
}

// Through which the host starts and stops the plug-in as a whole. Workers may still be using it when it is stopped.
class CoProxyCore : public com::Object<IOpenZEPCore, IiProxyCore, com::ClassInfo> {
public:
    static ComPtr<CoProxyCore> Create();
    static ComPtr<CoProxyCore> Find() noexcept;

    HRESULT Startup(IOpenCore* core) noexcept override;
    HRESULT Shutdown() noexcept override;
    HRESULT get_Status(BSTR* status) noexcept override;

    ComPtr<IBuffer> CreateBuffer() override;
    ComPtr<ILiveDataStream> CreateLiveDataStream(IDataStream& stream) override;

private:
    struct Services {
        ComPtr<IOpenCore> core;
        std::shared_ptr<CRL_Logger> trace;
    };

    REFCLSID ClassId() const noexcept override { return CLSID_CoProxyCore; }
    void FinalRelease() noexcept override;

    // Gives the previous ones, so that the host's objects are released outside the lock.
    Services Exchange(Services services);
    ComPtr<IOpenCore> Core() const;

    CCriticalSection m_lock;
    Services m_services;
};

CCriticalSection g_instanceLock;
CoProxyCore* g_instance = nullptr;

ComPtr<CoProxyCore> CoProxyCore::Create()
{
    auto core = com::Make<CoProxyCore>();
    CScopedLock lock(g_instanceLock);
    g_instance = core.Get();
    return core;
}

ComPtr<CoProxyCore> CoProxyCore::Find() noexcept
{
    CScopedLock lock(g_instanceLock);
    return ComPtr<CoProxyCore>::Adopt(g_instance && g_instance->TryAddRef() ? g_instance : nullptr);
}

void CoProxyCore::FinalRelease() noexcept
{
    CScopedLock lock(g_instanceLock);
    if (g_instance == this)
        g_instance = nullptr;
}

HRESULT CoProxyCore::Startup(IOpenCore* core) noexcept
{
    if (!core)
        return E_POINTER;

    return com::Guard([&] {
        const std::shared_ptr<CRL_Logger> trace = CRL_Logger::Create();
        trace->SetLevel(kTraceLevel);
        CreatePluginLog({.level = ConfiguredLogLevel()});
        com::SetFailureReporter(LogFailure);
        h264::SetDiagnosticSink(LogDiagnostic);
        // What a support engineer asks first.
        LOG_OPERATE("TarskProxy %s, %s, in %s (process %lu) on Windows %s. Times in this log are UTC.", TARSK_VERSION,
                    OpenSSL_version(OPENSSL_VERSION), WideToUtf8(GetModulePath(nullptr)).c_str(), GetCurrentProcessId(),
                    WindowsVersion().c_str());
        LOG_OPERATE("Startup proxy core.");
        Exchange({core, trace});
    });
}

HRESULT CoProxyCore::Shutdown() noexcept
{
    Exchange({});
    LOG_OPERATE("Shutdown proxy core.");
    DestroyPluginLog();
    return S_OK;
}

HRESULT CoProxyCore::get_Status(BSTR* status) noexcept
{
    if (!status)
        return E_POINTER;
    LOG_OPERATE("Status:%s.", kStatus);
    return com::Guard([&] { return com::Return(status, Utf8ToWide(kStatus)); });
}

ComPtr<IBuffer> CoProxyCore::CreateBuffer()
{
    ComPtr<IBuffer> buffer;
    if (const ComPtr<IOpenCore> core = Core())
        core->CreateBuffer(buffer.Put());
    return buffer;
}

ComPtr<ILiveDataStream> CoProxyCore::CreateLiveDataStream(IDataStream& stream)
{
    ComPtr<ILiveDataStream> wrapper;
    if (const ComPtr<IOpenCore> core = Core())
        core->CreateLiveDataStream(&stream, wrapper.Put());
    return wrapper;
}

CoProxyCore::Services CoProxyCore::Exchange(Services services)
{
    CScopedLock lock(m_lock);
    return std::exchange(m_services, std::move(services));
}

ComPtr<IOpenCore> CoProxyCore::Core() const
{
    CScopedLock lock(m_lock);
    return m_services.core;
}

}  // namespace

ComPtr<IUnknown> CreateProxyCore()
{
    return CoProxyCore::Create().As<IUnknown>();
}

ComPtr<IiProxyCore> GetProxyCore() noexcept
{
    return CoProxyCore::Find();
}

}  // namespace tarsk
