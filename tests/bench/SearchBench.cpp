// Searches whose replies list tens of thousands of files.
#include "bench/BareConnection.h"
#include "foundation/domain/EventIds.h"

#include <algorithm>

#include "bench/Bench.h"
#include "bench/SimulatorProcess.h"
#include "recorder/Settings.h"

namespace bench {
namespace {

constexpr int kFewFiles = 5'000;
constexpr int kManyFiles = 50'000;
constexpr int kRounds = 7;

class SearchOfSimulator {
public:
    SearchOfSimulator(const std::string& options, SearchTypeEnum type, std::chrono::days window)
        : m_simulator(options), m_url(m_simulator.NextUrl()), m_proxy(Connect(m_url)),
          m_search(Get(Get(m_proxy, &IDeviceProxy::get_MediaDatabase), &IMediaDatabase::CreateSearchSession, type))
    {
        com::Check(m_search->put_StartTimeFilter(MakeTime(sim::OleDate(sim::kRecordingsStart)).Get()));
        com::Check(m_search->put_EndTimeFilter(MakeTime(sim::OleDate(sim::kRecordingsStart + window)).Get()));
    }

    const std::string& Url() const { return m_url; }
    // Lets callers add filters and settings before the first call of Time.
    ISearchSession* operator->() const { return m_search.Get(); }

    // Seconds from Start until the client has had all results and the progress of 100.
    double Time(int expectedResults) const
    {
        int results = 0;
        bool hasEnded = false;
        // The listener lives for one call, so each run of the same search counts its results from
        // zero. Every event but a progress is one result. Each event sets hasEnded anew, so it
        // holds only while the latest event is a progress of 100.
        const Connection connection = Listen<_ISearchSessionEvents>(m_search, [&](const Event& event) {
            results += event.id != tarsk::SearchSessionEvents::Progress;
            hasEnded = event.id == tarsk::SearchSessionEvents::Progress && event.Integer(0) == 100;
        });

        const double start = WallSeconds();
        com::Check(m_search->Start(0));
        PumpUntil([&] { return hasEnded; });
        const double seconds = WallSeconds() - start;
        if (results != expectedResults || !Get(m_search, &ISearchSession::get_IsComplete))
            throw std::runtime_error("A search has not found all that it should.");
        return seconds;
    }

private:
    // The order matters: each member below is initialised from the one above it. Destruction runs
    // the other way, so the search and the proxy are released before the simulator is told to end
    // and waited for.
    SimulatorProcess m_simulator;
    std::string m_url;
    ComPtr<IDeviceProxy> m_proxy;
    ComPtr<ISearchSession> m_search;
};

// The medians of rounds in which the two take turns, so that other work on the machine weighs on both alike.
Measurement Compare(std::string_view name, const std::function<double()>& figure, const std::function<double()>& floor)
{
    std::vector<double> figures, floors;
    for (int round = 0; round < kRounds; ++round) {
        floors.push_back(1000 * floor());
        figures.push_back(1000 * figure());
    }
    return {name, "ms", Percentile(figures, 0.5), Percentile(floors, 0.5)};
}

void MeasureEventSearch(std::string_view name, int filesPerBlock)
{
    const auto options = [&](int files) {
        return "--channels 1 --files " + std::to_string(files) + " --block " + std::to_string(filesPerBlock);
    };
    const SearchOfSimulator few(options(kFewFiles), steEvent, std::chrono::days(30));
    const SearchOfSimulator many(options(kManyFiles), steEvent, std::chrono::days(30));
    com::Check(few->AddEventFilter(eteMotion));
    com::Check(many->AddEventFilter(eteMotion));

    // The thirty days have to hold all the files, as Time throws unless it gets one event for
    // each.
    const auto timeMany = [&] { return many.Time(kManyFiles); };
    const auto timeFew = [&] { return few.Time(kFewFiles); };
    // Ten times the files may take twelve times as long: 100 ms for the few allow 1,200 ms for the
    // many, where a time that grew with the square would reach 10,000 ms.
    ReportRatio(Compare(name, timeMany, timeFew), Bound::AtMost, 12);
}

double TimeBareTimeline(const std::string& url)
{
    // 96 rows by 9,600 columns make 921,600 cells, each set by a call of its own.
    constexpr long kRows = 16 * 6;
    constexpr long kColumns = 9600;
    constexpr size_t kLeastReplySize = size_t{kManyFiles} * 100;

    const double start = WallSeconds();
    // Has to match the search in MeasureTimeline: 65535 has sixteen bits set, one for each
    // channel, the window is one day and the granularity is 9.
    const BareConnection connection(url, "cgi-bin/fastFileFind.cgi?action=findFile&condition.ChMask=65535"
                                         "&condition.StartTime=2024-03-01%2010:00:00"
                                         "&condition.EndTime=2024-03-02%2010:00:00&condition.granularity=9");
    std::vector<char> buffer(1 << 20);
    size_t size = 0;
    // Ends when the connection closes or fails. The size check below then catches a reply cut
    // short: 50,000 files at 100 bytes each make 5,000,000 bytes the least.
    for (int count; (count = recv(connection.Handle(), buffer.data(), static_cast<int>(buffer.size()), 0)) > 0;)
        size += count;
    if (size < kLeastReplySize)
        throw std::runtime_error("The bare request has not had the whole reply.");

    const auto timeline = Create<IHostTimelineSetup>(CLSID_HostTimeline);
    com::Check(timeline->SetRowCount(kRows));
    com::Check(timeline->SetColumnCount(kColumns));
    for (long row = 1; row <= kRows; ++row) {
        for (long column = 1; column <= kColumns; ++column)
            timeline->SetCell(row, column, column & 1);
    }
    return WallSeconds() - start;
}

void MeasureTimeline()
{
    const SearchOfSimulator search("--channels 16 --files " + std::to_string(kManyFiles), steTimeline,
                                   std::chrono::days(1));
    com::Check(search->put_TimelineGranularity(9));

    // A timeline search reports one result, however many files it covers.
    const auto timeSearch = [&] { return search.Time(1); };
    const auto timeBare = [&] { return TimeBareTimeline(search.Url()); };
    ReportRatio(Compare("search, timeline of 50,000 files", timeSearch, timeBare), Bound::AtMost, 3);
}

}  // namespace

void Run()
{
    MeasureEventSearch("search, 50,000 events to 5,000, one block", kManyFiles);
    // In blocks of 100, the many files fill 500 blocks and the few 50; in the search above, either
    // number fits one block.
    MeasureEventSearch("search, 50,000 events to 5,000, blocks of 100", 100);
    MeasureTimeline();
}

}  // namespace bench
