// The library's object map and its five entry points.
#include "foundation/Win32.h"

#include <openssl/ssl.h>

#include "discovery/Detector.h"
#include "foundation/RuntimeTls.h"
#include "foundation/ThreadHook.h"
#include "foundation/com/Server.h"
#include "foundation/log/Log.h"
#include "proxy/Proxy.h"
#include "session/IiDeviceInfo.h"
#include "session/IiProxyCore.h"

#include "TarskProxy.h"

namespace tarsk {
namespace {

// Just three rows, the detector, the proxy and the proxy core, carry a ProgID, a description and a
// create function. The others give a class ID alone, and the rest of their entry takes its
// defaults.
const com::ClassEntry kObjectMap[] = {
    {CLSID_CoAlarmInput},
    {CLSID_CoArchiveWriter},
    {CLSID_CoAudioInput},
    {CLSID_CoAudioOutput},
    {CLSID_CoCameraController},
    {CLSID_CoDataSizeResult},
    {CLSID_CoDataStreamLiveAudio},
    {CLSID_CoDataStreamLiveVideo},
    {CLSID_CoDataStreamReplayAudio},
    {CLSID_CoDataStreamReplayVideo},
    {CLSID_CoDetector, L"QOR.Morvane.DeviceDetector", L"CoDetector Object", CreateDetector},
    {CLSID_CoDeviceInfo},
    {CLSID_CoEvent},
    {CLSID_CoQORCollection},
    {CLSID_CoLiveStream},
    {CLSID_CoMediaDatabase},
    {CLSID_CoMediaSession},
    {CLSID_CoProxy, kDeviceProxyProgId, L"CoProxy Object", CreateProxy},
    {CLSID_CoProxyCore, L"QOR.Morvane.ProxyCore", L"CoProxyCore Object", CreateProxyCore},
    {CLSID_CoRelay},
    {CLSID_CoReplayStreamAudio},
    {CLSID_CoReplayStreamMetadata},
    {CLSID_CoReplayStreamVCD},
    {CLSID_CoReplayStreamVideo},
    {CLSID_CoSearchDataSize},
    {CLSID_CoSearchEvent},
    {CLSID_CoSearchEventLog},
    {CLSID_CoSearchResult},
    {CLSID_CoSearchSmart},
    {CLSID_CoSearchTimeline},
    {CLSID_CoSearchTrack},
    {CLSID_CVcaConfigSearchResult},
    {CLSID_CoSearchVcaConfig},
    {CLSID_CoStreamItem},
    {CLSID_CoTrack},
    {CLSID_CoVideoInput},
    {CLSID_CoVideoOutput},
};

struct CTarskProxyModule : com::Server {
    static bool DllMain(DWORD reason, bool isProcessEnding);
};

// Binds the object map to the type library and application IDs. Class lookup and both registration
// calls below go through this one constant object.
const CTarskProxyModule kModule{{LIBID_TarskProxy, APPID_TarskProxy, kObjectMap}};

bool CTarskProxyModule::DllMain(DWORD reason, bool isProcessEnding)
{
    // Returning false from an attach makes the load of the library fail, so no client gets to use
    // it without Winsock.
    if (reason == DLL_PROCESS_ATTACH) {
        if (WSADATA winsock; WSAStartup(MAKEWORD(2, 2), &winsock) != 0) {
            TRACE_ERROR("WSAStartup() failed!");
            return false;
        }
        // OpenSSL is to read no file, and to leave no exit handler that would outlive this library.
        OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS |
                             OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                         nullptr);
    } else if (reason == DLL_PROCESS_DETACH && !isProcessEnding) {
        // At the end of the process, workers may have been stopped with a lock of any of these held.
        RemoveThreadHooks();
        // NO_ATEXIT above means that OpenSSL does not clean up by itself, so it has to be done
        // here. It is final: OpenSSL cannot be initialised again afterwards.
        OPENSSL_cleanup();
        // Pairs with the WSAStartup of the attach. Winsock counts these calls for the process, so
        // the host's own use of it goes on.
        WSACleanup();
        // The thread that unloads the library gets no DLL_THREAD_DETACH for it, so its block has
        // to be freed in this branch.
        FreeRuntimeTlsOfThread();
    } else if (reason == DLL_THREAD_DETACH) {
        FreeRuntimeTlsOfThread();
    }
    return true;
}

}  // namespace
}  // namespace tarsk

using tarsk::kModule;
using tarsk::com::Registration;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved)
{
    // On a process detach, Windows passes null when the library is unloaded by FreeLibrary and
    // non-null when the process ends. On an attach the pointer tells something else, so the flag
    // is read for a detach only.
    return tarsk::CTarskProxyModule::DllMain(reason, reserved != nullptr);
}

STDAPI DllGetClassObject(REFCLSID id, REFIID iid, void** object)
{
    return kModule.GetClassObject(id, iid, object);
}

STDAPI DllCanUnloadNow()
{
    return tarsk::com::Server::CanUnloadNow();
}

STDAPI DllRegisterServer()
{
    return kModule.UpdateRegistry(Registration::Add);
}

STDAPI DllUnregisterServer()
{
    return kModule.UpdateRegistry(Registration::Remove);
}
