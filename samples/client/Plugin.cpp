/*
 * Starts the plug-in, connects to recorders through it, and shuts it down in an orderly way. A
 * Plugin must exist while Connect and its proxies are in use. Stop gives up the core and then
 * pumps messages until the library reports that it can be unloaded, or the time runs out.
 */
#include "client/Plugin.h"

#include <stdexcept>

namespace client {
namespace {

constexpr long kConnectTimeout = 10000;  // milliseconds
constexpr std::chrono::seconds kStopTimeout{5};

}  // namespace

Plugin::Plugin() : m_core(Create<IOpenZEPCore>(L"QOR.Morvane.ProxyCore"))
{
    com::Check(m_core->Startup(Create<IOpenCore>(CLSID_HostCore).Get()));
}

Plugin::~Plugin()
{
    // After an explicit Stop there is no core left, and nothing more to do.
    if (m_core)
        Stop(kStopTimeout);
}

bool Plugin::Stop(std::chrono::milliseconds timeout)
{
    // exchange hands the core to a temporary that is released at the end of this statement. If the
    // member still held it during the wait, the library would have an object left and CanUnload
    // would stay false.
    std::exchange(m_core, nullptr)->Shutdown();
    return PumpUntil([] { return CanUnload(); }, timeout);
}

bool CanUnload(const wchar_t* library)
{
    const HMODULE module = GetModuleHandleW(library);
    // The comparison is with S_OK because the refusal, S_FALSE, is a success code as well.
    return !module || std::bit_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"))() == S_OK;
}

ComPtr<IDeviceProxy> Connect(std::string_view url)
{
    ConnectResultEnum result = creUndefined;
    const auto connector = Create<IOpenDeviceConnect>(L"QOR.Morvane.DeviceProxy");
    // A failed call throws within Get; what is handled below is a call that succeeds but gives no
    // proxy.
    auto proxy = Get(connector, &IOpenDeviceConnect::Connect, ToBstr(url).Get(), kConnectTimeout, &result);
    if (proxy)
        return proxy;

    // The plug-in's error object says why; the result alone tells only of refused credentials.
    com::Bstr reason;
    // GetErrorInfo takes the error object of this thread and clears it, so it should follow the
    // connection attempt with no other COM call between.
    if (ComPtr<IErrorInfo> error; GetErrorInfo(0, error.Put()) == S_OK)
        error->GetDescription(reason.Put());
    if (reason.View().empty())
        throw std::runtime_error(result == creInvalidCredentials ? "The recorder refused the user name or the password."
                                                                 : "Could not connect to the recorder.");
    throw std::runtime_error(tarsk::WideToUtf8(reason.View()));
}

}  // namespace client
