/*
 * Serves live and replay video, each stream on the thread of its own connection. A control request
 * arrives on another connection, stores an order under the stream's id in m_orders and wakes the
 * streams. Replay compares that order with the one it follows before every step, and starts a new
 * Player when they differ. m_mutex guards the orders and is not held while frames are sent.
 */
#include "recorder/Streams.h"

#include "recorder/Feed.h"
#include "recorder/Recordings.h"

#include <algorithm>

namespace sim {
namespace {

using std::chrono::seconds;

[[noreturn]] void Live(Exchange& exchange, const Settings& settings)
{
    exchange.Reply({});
    Feed feed(exchange, settings, settings.paced);
    // Time advances by the frame period and the clock is not read again, so the stamps stay evenly
    // spaced even if sending falls behind.
    for (Time time = floor<seconds>(settings.Now());; time += kFramePeriod) {
        while (!feed.AwaitTurn()) {
        }
        feed.AddFrame(time, kFramePeriod, true);
    }
}

// Follows one order through the recordings of a channel.
class Player {
public:
    // An order without a start time is a pause, so the player begins idle. The end time binds
    // archives only.
    Player(Feed& feed, const ReplayOrder& order, std::vector<Span> spans, Time end)
        : m_feed(feed), m_order(order), m_spans(std::move(spans)), m_end(order.archive ? end : kForEver),
          m_time(floor<seconds>(order.from.value_or(kSinceEver))), m_playing(order.from.has_value())
    {
    }

    bool Playing() const { return m_playing; }
    bool HasPassedEnd() const { return m_hasPassedEnd; }

    void Step()
    {
        // Finds the first span that ends after m_time, which needs spans in order and without
        // overlap. With spans 0-10 and 30-40, time 10 finds the second, which starts later, so the
        // gap from 10 to 30 is crossed. When it is not yet a frame's turn, Step returns with
        // nothing played, which lets Replay notice a new order.
        const auto span = std::ranges::upper_bound(m_spans, m_time, {}, &Span::end);
        if (span == m_spans.end() || span->start > m_time)
            CrossGap(span == m_spans.begin() ? kSinceEver : span[-1].end,
                     span == m_spans.end() ? kForEver : span->start);
        else if (m_feed.AwaitTurn())
            PlayFrame();
        if (!m_playing)
            m_feed.Flush();
    }

private:
    void CrossGap(Time start, Time end)
    {
        m_feed.AddGap(start, end);
        m_playing = m_order.speed > 0 ? end != kForEver : start != kSinceEver;
        // A gap starts at the exclusive end of the span before it, so going backward resumes a
        // second earlier: at 9 for a gap from 10 to 30.
        m_time = m_order.speed > 0 ? end : start - seconds(1);
    }

    void PlayFrame()
    {
        const Time::duration step = m_order.speed > 0 ? kFramePeriod : seconds(-1);
        // Settled before the frame is added, so the first frame at or after m_end still goes out
        // before the player stops.
        m_playing = m_time < m_end;
        m_hasPassedEnd = !m_playing;
        // Step and speed have the same sign, so the duration is positive: -1 s at speed -2 gives
        // half a second.
        m_feed.AddFrame(m_time, Clock::duration(step) / m_order.speed, m_order.speed == 1 && m_playing);
        m_time += step;
    }

    Feed& m_feed;
    const ReplayOrder m_order;
    const std::vector<Span> m_spans;
    const Time m_end;
    Time m_time;
    bool m_playing;
    bool m_hasPassedEnd = false;
};

}  // namespace

bool Streams::Answer(Exchange& exchange, const Settings& settings)
{
    // Checked ahead of all three kinds, so a control request with a channel out of range is turned
    // down too.
    const int64_t channel = exchange.GetRequest().Number("channel");
    if (channel < 0 || channel >= settings.channels)
        return false;
    if (exchange.Asks("realmonitor", "getStream")) {
        Live(exchange, settings);
    } else if (exchange.Asks("playBack", "getStream")) {
        Replay(exchange, settings);
    } else if (exchange.Asks("playBack", "control")) {
        Control(exchange.GetRequest(), settings);
        exchange.ReplyOk();
    } else {
        return false;
    }
    return true;
}

// A stream begins paused. Only an archive that has passed its end closes; any other stream, and an archive that has
// met the open end of the recordings, stays open for the next order.
void Streams::Replay(Exchange& exchange, const Settings& settings)
{
    const auto& request = exchange.GetRequest();
    // The atomic increment gives streams that open at the same moment different ids, the first
    // being 1.
    const int64_t id = ++m_lastStreamId;
    const Time end = TimeParameter(request, "endTime", settings).value_or(kForEver);
    exchange.Reply(ReplayLine(std::to_string(id), request.Number("transactionId")));

    Feed feed(exchange, settings, settings.paced && request.Parameter("export") != "true");
    for (;;) {
        const auto order = OrderOf(id);
        feed.Restart(ReplayLine(std::to_string(id), order.transactionId));
        // The spans are read anew for each order, so a change to the recordings shows from the
        // next order on.
        Player player(feed, order, RecordedSpans(*m_model.Current(), feed.Channel()), end);
        // The transaction id is part of the comparison: a repeated play with a new id starts over,
        // while an identical order changes nothing.
        while (OrderOf(id) == order) {
            if (player.Playing())
                player.Step();
            else if (player.HasPassedEnd())
                return;
            else
                exchange.Wait();
        }
    }
}

// Any command but "play" leaves `from` empty and so pauses the stream, as does a play that yields
// no seek time.
void Streams::Control(const Request& request, const Settings& settings)
{
    ReplayOrder order{.transactionId = request.Number("transactionId")};
    if (request.Parameter("cmd") == "play") {
        order.from = TimeParameter(request, "seekTime", settings);
        order.archive = request.Parameter("export") == "true";
        // A speed of 0 keeps the default of 1, so the player never divides by zero.
        if (const auto speed = static_cast<int>(request.Number("speed")))
            order.speed = speed;
    }
    const std::lock_guard lock(m_mutex);
    // Stored before the wake, or a stream could wake, find its old order and wait again.
    m_orders[request.Number("streamId")] = order;
    m_server.WakeAll();
}

// A stream still running would find itself paused. Ids go on counting, so none is used twice.
void Streams::Forget()
{
    const std::lock_guard lock(m_mutex);
    m_orders.clear();
}

ReplayOrder Streams::OrderOf(int64_t streamId)
{
    const std::lock_guard lock(m_mutex);
    // For an unknown id this inserts a default order, which is a pause; that is how a new stream
    // begins.
    return m_orders[streamId];
}

}  // namespace sim
