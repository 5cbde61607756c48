/*
 * Brings the plug-in's DLL into the process and out again many times, and checks that it stays
 * while a worker still needs it, goes soon after, and leaves no handle, TLS slot or hook behind.
 * Play picks a recorder and lets Use create and release the objects in a scope of its own; then it
 * gives up the library and waits until the module, the recorder's connections and its sessions are
 * gone. The other test lets the library go while a message is still queued on the thread.
 */
#include <bitset>

#include "client/Media.h"
#include "foundation/Sync.h"
#include "support/Footprint.h"
#include "support/PluginTest.h"
#include "support/TrustedAuthority.h"
#include "transport/IiCommand.h"

#include "TarskProxy.h"

namespace tarsk::test {
namespace {

using UniqueLibrary = UniqueHandle<HMODULE, FreeLibrary>;

constexpr wchar_t kLibraryName[] = L"TarskProxy.dll";

bool IsLoaded()
{
    // This adds no reference, so asking does not itself keep the library loaded.
    return GetModuleHandleW(kLibraryName) != nullptr;
}

int CountFreeTlsSlots()
{
    // All slots are taken until none is left and then given back, so TlsAlloc fails on any other
    // thread for the length of the count.
    std::vector<DWORD> slots;
    for (DWORD slot = 0; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        slots.push_back(slot);
    std::ranges::for_each(slots, TlsFree);
    return static_cast<int>(slots.size());
}

// Through COM; or, given the library, from its own class factory, so that COM holds no reference to it.
template <class Interface>
ComPtr<Interface> CreateFrom(const UniqueLibrary& library, REFCLSID id)
{
    if (!library)
        return Create<Interface>(id);

    const auto getClassObject = std::bit_cast<LPFNGETCLASSOBJECT>(GetProcAddress(library.Get(), "DllGetClassObject"));
    ComPtr<IClassFactory> factory;
    com::Check(getClassObject(id, IID_IClassFactory, factory.PutVoid()));
    ComPtr<Interface> object;
    com::Check(factory->CreateInstance(nullptr, __uuidof(Interface), object.PutVoid()));
    return object;
}

// A refused login shows as an empty proxy, which is what the callers test; the result code goes no
// further.
ComPtr<IDeviceProxy> ConnectFrom(const UniqueLibrary& library, const std::string& url)
{
    ConnectResultEnum result = creUndefined;
    return Get(CreateFrom<IOpenDeviceConnect>(library, CLSID_CoProxy), &IOpenDeviceConnect::Connect, ToBstr(url).Get(),
               0, &result);
}

void WatchOneFrame(const ComPtr<IDeviceProxy>& proxy)
{
    const auto input = Items(Get(proxy, &IDeviceProxy::get_VideoInputs)).at(0);
    const auto stream = LiveStreamOf(SourceOf(Get(input, &IVideoInput::get_Stream)));
    // The handler shares ownership, so the event object is still there if an item comes after the
    // wait has ended.
    const auto arrived = std::make_shared<CEvent>();
    const Connection connection = ListenToItems(stream, [arrived](IUnknown&, IStreamItem&) { arrived->Set(); });
    EXPECT_OK(stream->StartStreaming());
    EXPECT_TRUE(arrived->Wait(sim::kPatience));
    EXPECT_OK(stream->StopStreaming());
}

// Play's argument is filled by position from the bits of the round's number, lowest first, so the
// order of the fields counts: round 6 is live and loaded by hand.
struct Round {
    bool isSecure = false;
    bool isLive = false;
    bool isLoadedByHand = false;
    bool isLogoutStalled = false;
};

class Unload : public testing::Test {
protected:
    void Play(const Round& round)
    {
        sim::Recorder& recorder = round.isSecure ? m_secure : m_plain;
        recorder.ForgetRequests();
        if (round.isLogoutStalled)
            recorder.Inject({.match = "global.logout", .action = sim::Action::Stall});

        // Started before the logout is sent, so it runs out no later than the worker's wait: a
        // library that goes after that has not gone too early.
        const Deadline logoutTimeout(CommandTimeouts().connected);  // the stall holds a worker for at least so long
        UniqueLibrary library(round.isLoadedByHand ? LoadLibraryW(kLibraryName) : nullptr);
        ASSERT_NO_FATAL_FAILURE(Use(library, recorder, round.isLive));
        if (round.isLogoutStalled) {
            // Only once the request has arrived is a worker sure to be held by the stall when the
            // library is given up.
            ASSERT_TRUE(recorder.WaitForRequest("global.logout"));
        }

        library.Reset();
        CoFreeUnusedLibrariesEx(0, 0);
        if (round.isLogoutStalled) {
            ASSERT_TRUE(IsLoaded() || logoutTimeout.HasPassed()) << "unloaded under a worker";
        }

        recorder.ClearFaults();
        // COM lets go of a library only when asked, so each turn of the pump asks again.
        ASSERT_TRUE(PumpUntil([] { return CoFreeUnusedLibrariesEx(0, 0), !IsLoaded(); }));
        ASSERT_TRUE(recorder.WaitUntilClosed());
        ASSERT_THAT(recorder.Sessions(), testing::IsEmpty());
    }

    // Leaves no object of the library with this thread or in its queue, and waits for no worker.
    void Use(const UniqueLibrary& library, sim::Recorder& recorder, bool isLive)
    {
        const auto core = CreateFrom<IOpenZEPCore>(library, CLSID_CoProxyCore);
        EXPECT_OK(core->Startup(m_host.Get()));
        const auto proxy = ConnectFrom(library, recorder.Url());
        ASSERT_TRUE(proxy);

        ComPtr<ITypeInfo> type;
        EXPECT_OK(proxy->GetTypeInfo(0, 0, type.Put()));
        if (isLive)
            WatchOneFrame(proxy);
        EXPECT_OK(proxy->Disconnect());
        PumpPending();
        EXPECT_OK(core->Shutdown());
    }

    // Declared first and so destroyed last: the host object below must be released while the
    // apartment still exists.
    com::Apartment m_apartment{COINIT_APARTMENTTHREADED};
    const ComPtr<IOpenCore> m_host = Create<IOpenCore>(CLSID_HostCore);
    sim::Recorder m_plain;
    sim::Recorder m_secure{{.https = true}};
    TrustedAuthority m_authority{m_secure};
};

TEST_F(Unload, AHundredTimesAlsoUnderWorkersLeavesNoHandleOrTlsSlot)
{
    constexpr int kRounds = 100;
    constexpr int kKindsOfRound = 16;
    constexpr int kSpareHandles = 10;  // for threads that are just ending; a leak in every fourth round is more

    size_t handles = 0;
    int freeSlots = 0;
    for (int number = 0; number < kRounds; ++number) {
        SCOPED_TRACE(number);
        const std::bitset<4> kind = number;
        ASSERT_NO_FATAL_FAILURE(Play({kind[0], kind[1], kind[2], kind[3]}));
        // Round 16 repeats kind 0, so each of the 16 kinds has run once before the count. In the
        // 83 rounds that follow, one handle lost in every fourth makes 20, twice what is spared.
        if (number == kKindsOfRound) {  // the system's own libraries have settled by now
            handles = Footprint().Handles();
            freeSlots = CountFreeTlsSlots();
        }
    }
    EXPECT_EQ(CountFreeTlsSlots(), freeSlots);
    EXPECT_TRUE(PumpUntil([&] { return Footprint().Handles() <= handles + kSpareHandles; }, 5s))
        << handles << " handles have become " << Footprint().Handles();
}

// As CoUninitialize does to a host that has released everything, but not pumped since.
TEST_F(Unload, WhileAnEventWaitsLeavesNoHookOnTheThread)
{
    // Wine ignores a hook that crashes, but the hooks behind it are then not called.
    static bool isReached;
    const auto behind = [](int, WPARAM, LPARAM) -> LRESULT { return isReached = true, 0; };
    // A new hook goes to the front of the chain, so one that the library sets later stands before
    // this one and decides whether this one is called.
    const UniqueHandle<HHOOK, UnhookWindowsHookEx> hook(
        SetWindowsHookExW(WH_GETMESSAGE, behind, nullptr, GetCurrentThreadId()));

    UniqueLibrary library(LoadLibraryW(kLibraryName));
    ASSERT_FALSE(ConnectFrom(library, m_plain.Url("admin", "wrong")));
    ASSERT_FALSE(CanUnload());
    library.Reset();

    for (const Deadline end(sim::kPatience); IsLoaded(); Sleep(1))  // without pumping
        ASSERT_FALSE(end.HasPassed());
    // Cleared here because messages fetched earlier may have set it; only the fetch below shall
    // count.
    isReached = false;
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(isReached);
}

}  // namespace
}  // namespace tarsk::test
