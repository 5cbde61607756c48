#include "foundation/Handle.h"
#include "foundation/Text.h"
#include "support/PluginTest.h"

#include "TarskProxy.h"

namespace tarsk::test {
namespace {

using UniqueKey = UniqueHandle<HKEY, RegCloseKey>;

std::string GuidText(REFGUID guid)
{
    wchar_t text[40];
    StringFromGUID2(guid, text, std::size(text));
    return WideToUtf8(text);
}

std::string ReadValue(const std::string& key, const char* name = nullptr)
{
    char text[MAX_PATH] = "(absent)";
    DWORD size = sizeof text;
    RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size);
    return text;
}

class Server : public testing::Test {
protected:
    com::Apartment m_apartment{COINIT_APARTMENTTHREADED};
};

TEST_F(Server, StartsLogsShutsDownAndUnloads)
{
    LogWatcher log;
    auto core = Create<IOpenZEPCore>(L"QOR.Morvane.ProxyCore");
    EXPECT_EQ(core->Startup(nullptr), E_POINTER);
    for (int time = 0; time < 2; ++time)
        ASSERT_OK(core->Startup(Create<IOpenCore>(CLSID_HostCore).Get()));
    EXPECT_EQ(Get(core, &IOpenZEPCore::get_Status), "QOR.Morvane.DeviceProxy is alive");
    // Read while the file is open: once closed, it may give way to the files of the tests that run beside this one.
    EXPECT_THAT(log.Text(), testing::ContainsRegex("\\[ProxyCore\\], \\[CoProxyCore::get_Status\\], "));
    EXPECT_THAT(log.Text(), testing::HasSubstr("\tStatus:QOR.Morvane.DeviceProxy is alive.\n"));
    ASSERT_OK(core->Shutdown());

    EXPECT_TRUE(CanUnload(L"LumoraHost.dll"));
    EXPECT_FALSE(CanUnload());
    core.Reset();
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(GetModuleHandleW(L"TarskProxy.dll"), nullptr);
}

TEST_F(Server, CreatesOnlyItsCreatableClassesAndAggregatesNone)
{
    const auto outer = Create<IUnknown>(CLSID_CoProxyCore);
    ComPtr<IUnknown> object;
    for (REFCLSID id : {CLSID_CoProxyCore, CLSID_CoProxy, CLSID_CoDetector}) {
        EXPECT_OK(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()));
        EXPECT_EQ(CoCreateInstance(id, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid()),
                  CLASS_E_NOAGGREGATION);
    }

    const auto getClassObject =
        std::bit_cast<LPFNGETCLASSOBJECT>(GetProcAddress(GetModuleHandleW(L"TarskProxy.dll"), "DllGetClassObject"));
    EXPECT_EQ(getClassObject(CLSID_CoDeviceInfo, IID_IClassFactory, object.PutVoid()), CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(Server, RegistersItsKeysAndRemovesOnlyThose)
{
    const auto keepLoaded = Create<IUnknown>(CLSID_CoProxyCore);
    const auto call = [](const char* name) {
        return std::bit_cast<HRESULT (*)()>(GetProcAddress(GetModuleHandleW(L"TarskProxy.dll"), name))();
    };
    UniqueKey root;
    const std::string sandbox = Format("Software\\ServerTest%lu_%llu", GetCurrentProcessId(), GetTickCount64());
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, sandbox.c_str(), root.Put()), ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, root.Get()), ERROR_SUCCESS);
    RegSetKeyValueA(HKEY_CLASSES_ROOT, "CLSID\\Other", nullptr, REG_SZ, "kept", 5);

    ASSERT_OK(call("DllRegisterServer"));
    const std::string progId = "QOR.Morvane.ProxyCore", id = GuidText(CLSID_CoProxyCore), key = "CLSID\\" + id;
    const std::string library = "TypeLib\\" + GuidText(LIBID_TarskProxy) + "\\1.0\\0\\win64";
    EXPECT_EQ(ReadValue(progId), "CoProxyCore Object");
    EXPECT_EQ(ReadValue(progId + "\\CLSID"), id);
    EXPECT_EQ(ReadValue(progId + "\\CurVer"), progId);
    EXPECT_EQ(ReadValue(key + "\\InprocServer32", "ThreadingModel"), "both");
    EXPECT_EQ(ReadValue("AppID\\" + ReadValue(key, "AppID")), "TarskProxy");
    EXPECT_THAT(ReadValue(library), testing::EndsWith("TarskProxy.dll"));
    EXPECT_EQ(ReadValue("CLSID\\" + GuidText(CLSID_CoRelay)), "(absent)");

    for (int time = 0; time < 2; ++time)
        ASSERT_OK(call("DllUnregisterServer"));
    for (const std::string& gone : {progId, key, library, std::string("AppID\\TarskProxy.DLL")})
        EXPECT_NE(RegOpenKeyA(HKEY_CLASSES_ROOT, gone.c_str(), UniqueKey().Put()), ERROR_SUCCESS) << gone;
    EXPECT_EQ(ReadValue("CLSID\\Other"), "kept");
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
}

}  // namespace
}  // namespace tarsk::test
