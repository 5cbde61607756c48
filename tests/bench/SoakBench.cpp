// Eight recorders with sixteen live channels each, for as many minutes as the argument says, while one recorder
// restarts every five minutes, another loses one channel's connection every minute, and a client searches and exports
// every two. Once the plug-in has settled, in the first five minutes, nothing of it may grow.
//
// A keep-alive or a status channel that is between connections holds a socket and an event or two for a moment, so
// each footprint is the least of those taken at the end of each of ten quiet seconds: what stays, as a leak would.
//
//     scripts/bench soak MINUTES
#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "bench/Audience.h"
#include "bench/SimulatorProcess.h"
#include "foundation/domain/EventIds.h"
#include "recorder/Settings.h"
#include "support/Footprint.h"

#include <psapi.h>
#include <winternl.h>

namespace bench {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

constexpr int kRecorders = 8;
constexpr int kChannels = 16;
constexpr minutes kSettling{5};
constexpr seconds kSampling{10};
constexpr size_t kSearchThreads = 4;  // of a media database

// The faults are out of step with the minute, so that the figures taken on the minute find the plug-in at rest.
constexpr size_t kRestarted = 0, kDropped = 1, kSearched = 2;
constexpr size_t kDroppedChannel = 5;
struct Fault {
    seconds first;
    seconds period;
};
constexpr Fault kRestarts{150s, 5min}, kDrops{30s, 1min}, kClientRounds{60s, 2min};

bool IsDue(const Fault& fault, seconds elapsed)
{
    return elapsed >= fault.first && (elapsed - fault.first) % fault.period == 0s;
}

minutes Length()
{
    if (Arguments().size() != 1)
        throw std::runtime_error("Say for how many minutes: scripts/bench soak MINUTES.");
    return minutes(std::stoi(std::string(Arguments().front())));
}

// The free blocks that the heaps keep committed. After a burst, such as every live reader falling behind at once, the
// system's heap gives most of them back, and Wine's keeps them: they are room for the next burst, not growth.
double FreeHeapMegabytes()
{
    std::vector<HANDLE> heaps(16);
    while (const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data())) {
        const bool isListed = count <= heaps.size();
        heaps.resize(count);
        if (isListed)
            break;
    }
    double bytes = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            bytes += entry.wFlags == 0 ? entry.cbData : 0;
        HeapUnlock(heap);
    }
    return bytes / 1e6;
}

// The process's handles, counted by the type of their object as the system names it, to show what a gain is.
std::map<std::wstring, size_t> HandlesByType()
{
    constexpr uintptr_t kHandleStep = 4;
    constexpr uintptr_t kLastHandle = uintptr_t{1} << 24;
    const size_t count = tarsk::test::Footprint().Handles();
    std::map<std::wstring, size_t> types;
    alignas(PUBLIC_OBJECT_TYPE_INFORMATION) std::array<std::byte, 1024> buffer{};
    for (uintptr_t value = kHandleStep, found = 0; found < count && value < kLastHandle; value += kHandleStep) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        ULONG length = 0;
        if (NtQueryObject(handle, ObjectTypeInformation, buffer.data(), buffer.size(), &length) < 0)
            continue;
        const auto& type = *reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer.data());
        ++types[std::wstring(type.TypeName.Buffer, type.TypeName.Length / sizeof(wchar_t))];
        ++found;
    }
    return types;
}

void PrintHandles(const char* when, const std::map<std::wstring, size_t>& types)
{
    std::printf("soak, handles by type %s:", when);
    const char* separator = " ";
    for (const auto& [type, count] : types)
        std::printf("%s%ls %zu", std::exchange(separator, ", "), type.empty() ? L"(unnamed)" : type.c_str(), count);
    std::printf("\n");
}

// The plug-in's process, as its host would see it.
struct Footprint {
    Footprint()
    {
        const tarsk::test::Footprint counted;
        threads = counted.Threads();
        handles = counted.Handles();
        PROCESS_MEMORY_COUNTERS counters{};
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        privateMegabytes = static_cast<double>(counters.PagefileUsage) / 1e6;
        heldMegabytes = privateMegabytes - FreeHeapMegabytes();
    }

    void KeepLeast(const Footprint& other)
    {
        privateMegabytes = std::min(privateMegabytes, other.privateMegabytes);
        heldMegabytes = std::min(heldMegabytes, other.heldMegabytes);
        threads = std::min(threads, other.threads);
        handles = std::min(handles, other.handles);
    }

    double privateMegabytes = 0;
    double heldMegabytes = 0;  // the private memory less the heaps' free blocks
    size_t threads = 0;
    size_t handles = 0;
};

void Sample(std::optional<Footprint>& least)
{
    const Footprint now;
    if (least)
        least->KeepLeast(now);
    else
        least = now;
}

// Searches for the events of a day, so many at once, and an export of ten seconds of two tracks. Throws unless all
// complete.
void UseRecordings(const ComPtr<IDeviceProxy>& proxy, size_t searchCount)
{
    std::vector<ComPtr<ISearchSession>> searches;
    std::vector<Connection> searching;
    size_t searched = 0;
    for (size_t i = 0; i < searchCount; ++i) {
        const auto& search = searches.emplace_back(
            Get(Get(proxy, &IDeviceProxy::get_MediaDatabase), &IMediaDatabase::CreateSearchSession, steEvent));
        com::Check(search->put_StartTimeFilter(MakeTime(sim::OleDate(sim::kRecordingsStart)).Get()));
        com::Check(
            search->put_EndTimeFilter(MakeTime(sim::OleDate(sim::kRecordingsStart + std::chrono::days(1))).Get()));
        com::Check(search->AddEventFilter(eteMotion));
        searching.push_back(Listen<_ISearchSessionEvents>(search, [&](const Event& event) {
            searched += event.id == tarsk::SearchSessionEvents::Progress && event.Integer(0) == 100;
        }));
    }
    for (const auto& search : searches)
        com::Check(search->Start(0));
    if (!PumpUntil([&] { return searched >= searchCount; }, 1min) ||
        !std::ranges::all_of(searches, [](const auto& search) { return Get(search, &ISearchSession::get_IsComplete); }))
        throw std::runtime_error("A search has not completed.");

    const auto path = std::filesystem::temp_directory_path() / "soak-export";
    const auto writer = Get(proxy, &IVelmoraControl::GetArchiveWriter);
    com::Check(writer->put_Mode(awmPlayback));
    com::Check(writer->put_StartTime(sim::OleDate(sim::kRecordingsStart)));
    com::Check(writer->put_EndTime(sim::OleDate(sim::kRecordingsStart + 10s)));
    com::Check(writer->put_Filename(com::Bstr(path.native()).Get()));
    for (long track : {0, 1})
        com::Check(writer->AddTrack(track));
    bool isExported = false;
    const Connection exporting =
        Listen<_IArchiveWriterEvents>(writer, [&](const Event& progress) { isExported |= progress.Integer(1) == 100; });
    com::Check(writer->StartRecording());
    const bool hasCompleted =
        PumpUntil([&] { return isExported; }, 2min) && Get(writer, &IArchiveWriter::get_Status) == awsCompleted;
    std::filesystem::remove(path);
    if (!hasCompleted)
        throw std::runtime_error("An export has not completed.");
}

void PrintFootprint(const char* when, const Footprint& footprint)
{
    std::printf("soak, %-44s %9.2f MB private, %.2f MB of it held, %zu threads, %zu handles\n", when,
                footprint.privateMegabytes, footprint.heldMegabytes, footprint.threads, footprint.handles);
    std::fflush(stdout);
}

}  // namespace

void Run()
{
    const minutes length = Length();
    SimulatorProcess simulator(
        "--forgets-sessions --channels 16 --frame-size 20000 --files 32 --file-seconds 600 --recorders " +
        std::to_string(kRecorders));
    std::vector<ComPtr<IDeviceProxy>> proxies;
    while (std::ssize(proxies) < kRecorders)
        proxies.push_back(Connect(simulator.NextUrl()));

    const auto isFaulted = [](size_t device, size_t input) {
        return device == kRestarted || (device == kDropped && input == kDroppedChannel);
    };
    Audience calm(proxies, [&](size_t device, size_t input) { return !isFaulted(device, input); });
    Audience troubled(proxies, isFaulted);
    PumpFor(10s);
    calm.Take();
    troubled.Take();

    double lost = 0, lostInFaults = 0, frames = 0;
    size_t restarts = 0, drops = 0, clientRounds = 0;
    std::optional<Footprint> settled, end;
    std::map<std::wstring, size_t> settledHandles;
    // The seconds are the clock's: a search, an export or a restart takes a while, and the next seconds catch up.
    const auto start = std::chrono::steady_clock::now();
    for (seconds elapsed = 0s; elapsed < length; ++elapsed) {
        if (elapsed == kSettling) {
            PrintFootprint("after the first 5 minutes:", *settled);
            settledHandles = HandlesByType();
            PrintHandles("after the first 5 minutes", settledHandles);
        }
        if (IsDue(kRestarts, elapsed))
            simulator.Restart(kRestarted), ++restarts;
        if (IsDue(kDrops, elapsed))
            simulator.Drop(kDropped,
                           "realmonitor.cgi?action=getStream&channel=" + std::to_string(kDroppedChannel) + '&'),
                ++drops;
        // Each search thread makes a socket event at its first search and keeps it; the first round gives each one.
        if (IsDue(kClientRounds, elapsed))
            UseRecordings(proxies[kSearched], clientRounds == 0 ? kSearchThreads : 1), ++clientRounds;
        const auto next = start + elapsed + 1s;
        PumpFor(std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now())));

        const Tally tally = calm.Take();
        lost += tally.lostFrames;
        frames += tally.frames;
        lostInFaults += troubled.Take().lostFrames;

        // The faults of the last minute and of the fifth are over well before its last ten seconds.
        const seconds done = elapsed + 1s;
        if (done > kSettling - kSampling && done <= kSettling)
            Sample(settled);
        if (done > length - kSampling && length > kSettling)
            Sample(end);
    }
    if (end) {
        PrintFootprint("at the end:", *end);
        PrintHandles("at the end", HandlesByType());
    }

    std::printf("soak, %lld minutes: %zu restarts, %zu dropped connections, %zu searches and exports, %.0f frames\n",
                static_cast<long long>(length.count()), restarts, drops, clientRounds, frames);
    ReportFigure("soak: frames lost outside the faults", "", lost, Bound::AtMost, 0);
    std::printf("soak: frames lost in the faults %31.0f\n", lostInFaults);
    if (end) {
        ReportFigure("soak: private memory held, gained after settling", "MB",
                     end->heldMegabytes - settled->heldMegabytes, Bound::AtMost, 2);
        std::printf("soak: private memory gained, with the heaps' free blocks %+.2f MB\n",
                    end->privateMegabytes - settled->privateMegabytes);
        ReportFigure("soak: threads gained after settling", "",
                     static_cast<double>(end->threads) - static_cast<double>(settled->threads), Bound::AtMost, 0);
        ReportFigure("soak: handles gained after settling", "",
                     static_cast<double>(end->handles) - static_cast<double>(settled->handles), Bound::AtMost, 0);
    }
}

}  // namespace bench
