// Several threads use the plug-in at random while its recorders restart and misbehave. For a long run, or another seed:
//
//     WINEDEBUG=-all,warn+heap TARSK_STRESS_SECONDS=1800 TARSK_STRESS_SEED=2 scripts/run stress_tests
#include <cstdio>
#include <cstdlib>
#include <list>

#include "support/Footprint.h"
#include "support/PluginTest.h"
#include "system/CallStack.h"
#include "system/Heaps.h"
#include "system/UnrulyHost.h"
#include "system/UnrulyRecorders.h"

extern "C" WINOLEAUTAPI_(void) SetOaNoCache();

namespace tarsk::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kClientThreads = 6;
constexpr seconds kPatience{60};

// After each round all must be gone. The pauses bound the rate of connections, and with it the ports in TIME_WAIT.
constexpr seconds kShortestRound{5}, kLongestRound{60};
constexpr int kLongestClientPause = 20, kLongestRecorderPause = 400;  // milliseconds

// On a busy machine, the first round goes on until it has done something of everything, and so filled the caches.
constexpr seconds kLongestOvertime{240};

// What the system and the libraries may still add to their caches after the warm-up, however long the run.
constexpr HeapUse kCacheGrowth{.blocks = 200, .bytes = 96 * 1024};
constexpr size_t kMutexHandles = 32;  // of the recorders and the C++ runtime

uint32_t Setting(const char* name, uint32_t usual)
{
    const char* const text = std::getenv(name);
    return text ? std::stoul(text) : usual;
}

// "tarsk::CoProxy::Connect(wchar_t*, long)" gives "tarsk::CoProxy::Connect".
std::string WithoutParameters(std::string name)
{
    if (name.ends_with(" const"))
        name.resize(name.size() - 6);
    int depth = 0;
    for (size_t end = name.size(); end-- > 0;) {
        depth += name[end] == ')';
        depth -= name[end] == '(';
        if (depth == 0)
            return end > 0 && name.back() == ')' ? name.substr(0, end) : name;
    }
    return name;
}

// The member that was called is the outermost frame of the plug-in; the frames within it, and the system's innermost
// ones, say what it was waiting for.
void PrintLongestCalls(const std::vector<Watchdog::Call>& calls)
{
    constexpr size_t kSystemFrames = 3;
    const auto isOurs = [](void* frame) { return IsIn(frame, L"TarskProxy.dll") || IsIn(frame, L"LumoraHost.dll"); };
    std::printf("The longest calls, and where each was when last seen:\n");
    for (const Watchdog::Call& call : calls) {
        const auto outermost = std::ranges::find_if(call.lastStack.rbegin(), call.lastStack.rend(),
                                                    [](void* frame) { return IsIn(frame, L"TarskProxy.dll"); });
        const std::string member = outermost == call.lastStack.rend() ? "" : WithoutParameters(NameOf(*outermost));
        std::printf("%10lld ms %s%s%s\n", call.length.count(), call.what.c_str(), member.empty() ? "" : ": ",
                    member.c_str());
        const auto end = outermost == call.lastStack.rend() ? call.lastStack.end() : outermost.base();
        for (auto frame = call.lastStack.begin(); frame != end; ++frame) {
            if (isOurs(*frame) || frame - call.lastStack.begin() < std::ptrdiff_t{kSystemFrames})
                std::printf("%16s%s\n", "", WithoutParameters(NameOf(*frame)).c_str());
        }
    }
}

class Stress : public testing::Test {
protected:
    Stress() { SetOaNoCache(); }  // or freed texts would escape the heap's checks and count as growth

    // From Startup until the plug-in's last object and thread are gone.
    void RunRound(milliseconds length)
    {
        const auto folder = std::filesystem::temp_directory_path() / ("stress" + std::to_string(GetCurrentProcessId()));
        create_directories(folder);
        Plugin plugin;
        CheckFreesOf(L"TarskProxy.dll");
        CheckFreesOf(L"LumoraHost.dll");
        UnrulyHost host(m_recorders.Urls(), folder, m_dice.NewSeed(), m_watchdog, m_work);

        std::list<std::jthread> clients;
        for (int count = 0; count < kClientThreads; ++count)
            clients.emplace_back(RunClient, std::ref(host), Dice(m_dice.NewSeed()), std::ref(m_watchdog));
        DisturbRecorders(Dice(m_dice.NewSeed()), length);
        PumpUntil([this] { return !IsWorkMissing(); }, kLongestOvertime);

        host.LetGo();
        if (!plugin.Stop(kPatience))
            m_watchdog.Abort("An object or a thread of the plug-in is left.");
        clients.clear();
        m_recorders.Reset();
        remove_all(folder);
    }

    void DisturbRecorders(Dice dice, milliseconds length)
    {
        for (const Deadline end(length); !end.HasPassed();) {
            const Watchdog::Task task(m_watchdog, "disturbing the recorders");
            m_recorders.Disturb(dice);
            PumpFor(milliseconds(dice.Below(kLongestRecorderPause)));
        }
        m_recorders.Recover();
    }

    static void RunClient(std::stop_token stop, UnrulyHost& host, Dice dice, Watchdog& watchdog)
    {
        const com::Apartment apartment(dice.OneIn(2) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED);
        while (!stop.stop_requested()) {
            host.Act(dice);
            const Watchdog::Task task(watchdog, "pumping");
            PumpFor(milliseconds(1 + dice.Below(kLongestClientPause)));
        }
    }

    struct Figure {
        const char* name;
        size_t count;
        bool isRequired = true;
    };

    std::vector<Figure> Figures() const
    {
        return {{"actions", m_work.actions},
                {"turns inside events", m_work.actionsInEvents},
                {"turns on reader threads", m_work.actionsOnReaders},
                {"recorder restarts", m_recorders.Restarts(), false},
                {"connects", m_work.connects},
                {"connects with HTTPS", m_work.secureConnects},
                {"reconnects", m_work.reconnects, false},
                {"live items", m_work.liveItems},
                {"replayed items", m_work.replayedItems},
                {"search results", m_work.searchResults},
                {"completed searches", m_work.completedSearches},
                {"completed exports", m_work.completedExports},
                {"cancelled exports", m_work.cancelledExports, false}};
    }

    bool IsWorkMissing() const
    {
        return std::ranges::any_of(Figures(), [](const Figure& each) { return each.isRequired && each.count == 0; });
    }

    const com::Apartment m_apartment{COINIT_APARTMENTTHREADED};
    const uint32_t m_seed = Setting("TARSK_STRESS_SEED", 1);
    Dice m_dice{m_seed};
    Watchdog m_watchdog{kPatience};
    Work m_work{};
    UnrulyRecorders m_recorders;
};

TEST_F(Stress, RandomUseFromManyThreadsEndsWithoutCrashHangOrLeak)
{
    const seconds length(Setting("TARSK_STRESS_SECONDS", 15));
    std::printf("Seed %u, %lld s, heap checks %s\n", m_seed, length.count(), AreHeapChecksOn() ? "on" : "OFF");

    const Deadline end(length);
    RunRound(kShortestRound);
    EXPECT_FALSE(IsWorkMissing());
    EXPECT_TRUE(AreHeapsSound());
    const Footprint start(kMutexHandles);
    const HeapUse heapAtStart = MeasureHeaps();

    for (int round = 1; !HasFailure() && (round == 1 || !end.HasPassed()); ++round) {
        RunRound(std::clamp<milliseconds>(end.Remaining(), kShortestRound, kLongestRound));
        EXPECT_TRUE(start.IsRestored());
        EXPECT_TRUE(AreHeapsSound());

        const Footprint now;
        const HeapUse heap = MeasureHeaps();
        std::printf("After round %d: %zu threads, %zu handles, heap %+td blocks, %+td bytes\n", round, now.Threads(),
                    now.Handles(), heap.blocks - heapAtStart.blocks, heap.bytes - heapAtStart.bytes);
        std::fflush(stdout);
        EXPECT_LE(heap.blocks - heapAtStart.blocks, kCacheGrowth.blocks);
        EXPECT_LE(heap.bytes - heapAtStart.bytes, kCacheGrowth.bytes);
    }

    std::printf("After the warm-up: %zu threads, %zu handles, heap %td blocks, %td bytes\n", start.Threads(),
                start.Handles(), heapAtStart.blocks, heapAtStart.bytes);
    for (const Figure& figure : Figures())
        std::printf("%10zu %s\n", figure.count, figure.name);
    std::printf("%10lld ms for the longest task\n", m_watchdog.LongestTask().count());
    PrintLongestCalls(m_watchdog.LongestCalls());
}

}  // namespace
}  // namespace tarsk::test
