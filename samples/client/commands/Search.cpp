// client search: one line for each result of a search of the recordings or of the recorder's log.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "client/CommandLine.h"
#include "client/EventSink.h"
#include "client/Plugin.h"
#include "client/Progress.h"
#include "foundation/domain/EventIds.h"

namespace client {
namespace {

namespace SearchSessionEvents = tarsk::SearchSessionEvents;

constexpr std::chrono::milliseconds kTimeout = std::chrono::minutes(2);
constexpr double kSecondsPerDay = 86'400;
constexpr long kTimelineColumns = 60;

const std::map<std::string, SearchTypeEnum> kTypes = {{"timeline", steTimeline}, {"event", steEvent},
                                                      {"smart", steVca},         {"size", steDataSize},
                                                      {"track", steTrack},       {"log", steEventLog}};

const std::map<EventTypeEnum, const char*> kEventNames = {
    {eteContact, "contact"},      {eteMotion, "motion"},       {eteVideoRecorded, "recorded"},
    {eteVideoLoss, "video-loss"}, {eteProtected, "protected"}, {eteRestricted, "restricted"}};

template <class Result>
void PrintPlace(const ComPtr<Result>& result)
{
    std::printf("track %ld %s %s ", Get(result, &Result::get_TrackID),
                FormatTime(Get(Get(result, &Result::get_StartTime), &ITime64::get_UTC)).c_str(),
                FormatTime(Get(Get(result, &Result::get_EndTime), &ITime64::get_UTC)).c_str());
}

void PrintTimeline(const ComPtr<ITimeline>& timeline)
{
    for (long row = 1; row <= Get(timeline, &ITimeline::get_RowCount); ++row) {
        std::string cells;
        for (long column = 1; column <= Get(timeline, &ITimeline::get_ColumnCount); ++column)
            cells += Get(timeline, &ITimeline::get_Cell, row, column) ? '#' : '.';
        const auto info = Get(timeline, &ITimeline::get_RowInfo, row);
        std::printf("track %ld %-10s %s\n", Get(info, &ITimelineRowInfo::get_TrackID),
                    kEventNames.at(Get(info, &ITimelineRowInfo::get_EventType)), cells.c_str());
    }
}

void PrintResult(const Event& event)
{
    if (event.id == SearchSessionEvents::Result) {
        const auto result = event.Object<ISearchResult>(1);
        PrintPlace(result);
        std::printf("%s\n", kEventNames.at(Get(result, &ISearchResult::get_EventType)));
    } else if (event.id == SearchSessionEvents::DataSize) {
        const auto result = event.Object<IDataSizeResult>(1);
        PrintPlace(result);
        std::printf("%ld KB\n", Get(result, &IDataSizeResult::get_DataSize));
    } else if (event.id == SearchSessionEvents::Track) {
        const auto track = event.Object<ITrack>(1);
        std::printf("track %ld %s\n", Get(track, &ITrack::get_TrackID), Get(track, &ITrack::get_Name).c_str());
    } else if (event.id == SearchSessionEvents::Timeline) {
        PrintTimeline(event.Object<ITimeline>(1));
    }
}

// The plug-in refuses a window that does not end after its start.
void CheckWindow(HRESULT result)
{
    if (result == E_INVALIDARG)
        throw std::invalid_argument("The time given with --to must come after that given with --from.");
    com::Check(result);
}

// Runs the search until its last event: a progress of 100, or the one result of a VCA-configuration search. Each event
// goes to `take` as it comes; what `take` throws ends the search, as the sink cannot pass it on.
void RunSearch(const ComPtr<ISearchSession>& search, const std::function<void(const Event&)>& take)
{
    bool hasEnded = false;
    std::exception_ptr failure;
    const Connection connection = Listen<_ISearchSessionEvents>(search, [&](const Event& event) {
        try {
            take(event);
        } catch (...) {
            failure = std::current_exception();
        }
        hasEnded |= event.id == SearchSessionEvents::VcaConfig ||
                    (event.id == SearchSessionEvents::Progress && event.Integer(0) == 100);
    });
    CheckWindow(search->Start(kTimeout.count()));
    const bool hasCompleted = PumpUntil([&] { return hasEnded || failure; }, kTimeout);
    if (failure)
        std::rethrow_exception(failure);
    if (!hasCompleted || !Get(search, &ISearchSession::get_IsComplete))
        throw std::runtime_error("The search did not complete.");
}

// What a smart search looks for: the recorder's own configuration of its detectors.
ComPtr<IVcaConfigData> VcaConfigurationOf(const ComPtr<IMediaDatabase>& database)
{
    ComPtr<IVcaConfigData> configuration;
    RunSearch(Get(database, &IMediaDatabase::CreateSearchSession, steVcaConfig), [&](const Event& event) {
        if (event.id == SearchSessionEvents::VcaConfig)
            configuration = Get(event.Object<IVcaConfigSearchResult>(1), &IVcaConfigSearchResult::get_Configuration);
    });
    if (!configuration)
        throw std::runtime_error("The recorder gave no configuration for a smart search.");
    return configuration;
}

void SearchRecordings(const ComPtr<IMediaDatabase>& database, SearchTypeEnum type, DATE from, DATE to,
                      const std::vector<long>& tracks)
{
    ComPtr<ISearchSession> search;
    if (FAILED(database->CreateSearchSession(type, search.Put())))
        throw std::runtime_error("This search is not available to the user.");
    com::Check(search->put_StartTimeFilter(MakeTime(from).Get()));
    com::Check(search->put_EndTimeFilter(MakeTime(to).Get()));
    com::Check(
        search->put_TimelineGranularity(std::max(std::lround((to - from) * kSecondsPerDay) / kTimelineColumns, 1L)));
    for (const long track : tracks) {
        if (FAILED(search->AddIdentifierFilter(track)))
            throw NoSuchTrack(track);
    }
    if (type == steVca)
        com::Check(search->put_VcaConfigDataFilter(VcaConfigurationOf(database).Get()));

    Progress progress;
    RunSearch(search, [&](const Event& event) {
        if (event.id == SearchSessionEvents::Progress) {
            progress.Show(static_cast<int>(event.Integer(0)));
        } else {
            progress.Clear();
            PrintResult(event);
        }
    });
}

void SearchLog(const ComPtr<IDeviceProxy>& proxy, DATE from, DATE to)
{
    bool hasEnded = false;
    const Connection connection = Listen<_IVelmoraEvents>(proxy, [&](const Event& item) {
        hasEnded = item.Integer(4) != 0;
        if (!hasEnded)
            std::printf("%s type %lld record %lld\n", FormatTime(item.Real(0)).c_str(), item.Integer(1),
                        item.Integer(2));
    });
    CheckWindow(proxy.As<IVelmoraControl>()->GetEventLogList(from, to));
    if (!PumpUntil([&] { return hasEnded; }, kTimeout))
        throw std::runtime_error("The search did not complete.");
}

void Search(const CommandLine& line)
{
    const auto type = kTypes.find(line.Text("--type"));
    if (type == kTypes.end())
        throw std::invalid_argument("There is no such type of search.");
    const DATE from = line.Time("--from");
    const DATE to = line.Time("--to");
    const std::vector<long> tracks = line.Has("--track") ? line.Numbers("--track") : std::vector<long>();

    const auto proxy = Connect(line.Url());
    if (type->second == steEventLog)
        SearchLog(proxy, from, to);
    else
        SearchRecordings(Get(proxy, &IDeviceProxy::get_MediaDatabase), type->second, from, to, tracks);
}

const Command kSearch("search",
                      "Prints a line for each result of a search of the recordings or of the recorder's log.\n"
                      "Without --track it searches every track.",
                      {kUrl,
                       {.name = "--type", .value = "timeline|event|smart|size|track|log"},
                       {.name = "--from", .value = "TIME"},
                       {.name = "--to", .value = "TIME"},
                       {.name = "--track", .value = "N", .count = Option::kMany, .isOptional = true}},
                      Search);

}  // namespace
}  // namespace client
