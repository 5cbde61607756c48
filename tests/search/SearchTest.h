// What the tests of the media database and its searches start from.
#pragma once

#include <cmath>

#include "foundation/domain/EventIds.h"
#include "support/RecorderTest.h"

namespace tarsk::test {

// Times count in seconds from the simulator's first recording.
inline DATE At(int64_t seconds)
{
    return sim::OleDate(sim::kRecordingsStart + std::chrono::seconds(seconds));
}

inline int64_t SecondsOf(DATE utc)
{
    return std::llround((utc - At(0)) * 86400);
}

inline sim::Recording Recorded(int channel, int start, int end, std::string event, uint32_t kilobytes = 100)
{
    return {channel,
            sim::kRecordingsStart + std::chrono::seconds(start),
            sim::kRecordingsStart + std::chrono::seconds(end),
            std::move(event),
            {},
            kilobytes};
}

// A reply whose length vouches for all of its body, which the simulator's replies do not give.
inline std::string WholeReply(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// "channel:start-end"
template <class Result>
std::string PlaceOf(const ComPtr<Result>& result)
{
    const auto seconds = [&](auto member) {
        return std::to_string(SecondsOf(Get(Get(result, member), &ITime64::get_UTC)));
    };
    return std::to_string(Get(result, &Result::get_TrackID)) + ':' + seconds(&Result::get_StartTime) + '-' +
           seconds(&Result::get_EndTime);
}

// A search session over the first two minutes, and its events.
struct Search {
    Search(const ComPtr<IMediaDatabase>& database, SearchTypeEnum type, const std::vector<long>& tracks = {})
        : session(Get(database, &IMediaDatabase::CreateSearchSession, type)),
          events(session, __uuidof(_ISearchSessionEvents))
    {
        com::Check(session->put_StartTimeFilter(MakeTime(At(0)).Get()));
        com::Check(session->put_EndTimeFilter(MakeTime(At(120)).Get()));
        com::Check(session->put_TimelineGranularity(10));
        for (const long track : tracks)
            com::Check(session->AddIdentifierFilter(track));
        if (type == steVca)
            com::Check(session->put_VcaConfigDataFilter(Search(database, steVcaConfig).FindConfiguration().Get()));
    }

    ISearchSession* operator->() const { return session.Get(); }
    bool IsComplete() const { return Get(session, &ISearchSession::get_IsComplete); }

    // Gives the progress up to the 100 that ends a run.
    std::vector<int64_t> WaitForEnd()
    {
        std::vector<int64_t> progress;
        while (progress.empty() || progress.back() != 100)
            progress.push_back(events.Take(SearchSessionEvents::Progress).Integer(0));
        return progress;
    }

    std::vector<int64_t> Run(long timeout = 0)
    {
        com::Check(session->Start(timeout));
        return WaitForEnd();
    }

    ComPtr<IVcaConfigData> FindConfiguration()
    {
        com::Check(session->Start(0));
        return Get(events.Take(SearchSessionEvents::VcaConfig).Object<IVcaConfigSearchResult>(1),
                   &IVcaConfigSearchResult::get_Configuration);
    }

    // "channel:start-end type" for each result so far.
    std::vector<std::string> Results()
    {
        std::vector<std::string> results;
        for (const Event& event : events.TakeAll(SearchSessionEvents::Result)) {
            const auto result = event.Object<ISearchResult>(1);
            results.push_back(PlaceOf(result) + ' ' + std::to_string(Get(result, &ISearchResult::get_EventType)));
        }
        return results;
    }

    ComPtr<ISearchSession> session;
    EventLog events;
};

// The recorder's clock is an hour ahead of UTC, so its texts begin at 11:00:00.
class SearchTest : public RecorderTest {
protected:
    SearchTest() : RecorderTest({.firstSessionId = 77, .timeZone = 1h}) {}

    // Connects anew on the first call after m_database was let go, so that a test can change the recorder before.
    const ComPtr<IMediaDatabase>& Database()
    {
        if (!m_database) {
            m_proxy = Connect(m_recorder.Url());
            m_database = Get(m_proxy, &IDeviceProxy::get_MediaDatabase);
        }
        return m_database;
    }

    void Withhold(const std::vector<int>& rights)
    {
        m_recorder.Change([&](sim::Settings& settings) { settings.users[0].rights = sim::AllRightsBut(rights); });
    }

    void SetRecordings(const std::vector<sim::Recording>& recordings)
    {
        m_recorder.Change([&](sim::Settings& settings) { settings.recordings = recordings; });
    }

    // The queries of the requests that match.
    std::vector<std::string> Queries(std::string_view match) const
    {
        std::vector<std::string> queries;
        for (const sim::Request& request : m_recorder.Requests(match))
            queries.push_back(request.path.substr(request.path.find('?') + 1));
        return queries;
    }

    static inline const std::string kWindow =
        "&condition.StartTime=2024-03-01%2011:00:00&condition.EndTime=2024-03-01%2011:02:00";

    ComPtr<IMediaDatabase> m_database;
};

}  // namespace tarsk::test
