// Runs one scenario again and again, with the recorder misbehaving at another place each time.
// TARSK_SWEEP=K/N runs every Nth case from the Kth on: 1/1 is all of them, and 1/3, 2/3 and 3/3 can run side by side.
// TARSK_SWEEP_FRAMING=close, length or chunked runs them all with the recorder ending its replies so. Without it, the
// whole sweep has the recorder close after each reply, and the usual sample takes the three manners in turn.
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/Sync.h"
#include "foundation/Text.h"
#include "support/Footprint.h"
#include "support/PluginTest.h"
#include "system/SweepScenario.h"

namespace tarsk::test {
namespace {

using sim::Action;

constexpr std::pair<Action, const char*> kActions[] = {{Action::Close, "close"},
                                                       {Action::Reset, "reset"},
                                                       {Action::Stall, "stall"},
                                                       {Action::Garbage, "noise"},
                                                       {Action::Corrupt, "wrong byte"}};

enum class Reply { Text, Firmware, Live, Replay, Export };

struct Exchange {
    const char* match;
    size_t times = 1;  // how many of them are swept, from the first on
    Reply reply = Reply::Text;
};

constexpr Exchange kExchanges[] = {
    {"RPC2_Login", 2},
    {"getProductDefinition"},
    {"name=General"},
    {"getConnectInfo&username", 3},
    {"getFirmwareVersion", 1, Reply::Firmware},
    {"getConnectInfo&keepalive", 2},
    {"getSoftwareVersion"},
    {"name=Ptz"},
    {"action=attach"},
    {"global.keepAlive"},
    {"name=Web", 4},
    {"realmonitor", 1, Reply::Live},
    {"fastFileFind", 2},
    {"factory.create"},
    {"mediaFileFind.cgi?action=findFile", 2},
    {"findNextFile", 2},
    {"action=close"},
    {"action=destroy"},
    {"stopFind", 2},
    {"startFind"},
    {"doFind"},
    {"playBack.cgi?action=getStream", 1, Reply::Replay},
    {"cmd=play", 3},
    {"export=true&pause=true", 2, Reply::Export},
    {"global.logout"},
};

// The bytes that go before the fault.
struct Depth {
    size_t after = 0;
    bool isInStream = false;
    bool isBetweenPackets = false;
};

struct Case {
    std::string name;
    sim::Fault fault;
    Allowance allowance;
    sim::Framing framing = sim::Framing::Close;
};

// Before the reply, in and behind its header, around its first '=', and on to its last line's end.
std::vector<Depth> DepthsInReply(const sim::Request& request)
{
    const size_t header = request.replyHeaderSize, body = request.replySize - header;
    std::set<size_t> places{0, header / 2};
    for (const size_t place : {size_t{0}, size_t{1}, size_t{6}, body / 3, body / 2, body * 3 / 4, body - 3, body - 1})
        places.insert(header + (place < body ? place : 0));

    std::vector<Depth> depths;
    for (const size_t place : places)
        depths.push_back({.after = place, .isBetweenPackets = place == header});
    return depths;
}

// In each part of a key frame, of its sound, and of a frame in the middle of the group. The places are exact for an
// export; the sizes of live pictures and of replay's transaction ids vary.
std::vector<Depth> DepthsInStream(const sim::Request& request)
{
    constexpr size_t kInHeader = 13, kInItems = 40, kInPayload = 70, kMiddleFrame = 12;
    const size_t line = request.replySize - request.replyHeaderSize;

    std::vector<Depth> depths;
    size_t start = request.replySize;
    const auto pass = [&](const std::string& packet, bool isChosen) {
        if (isChosen) {
            depths.push_back({start, true, true});
            for (const size_t place : std::set{line / 2 + 1, line + 1, line + kInHeader, line + kInItems,
                                               line + kInPayload, line + packet.size() - 1})
                depths.push_back({start + place, true});
        }
        start += line + packet.size();
    };
    for (size_t frame = 0; frame <= kMiddleFrame; ++frame) {
        const sim::Time time = kSweepStart + frame * sim::kFramePeriod;
        pass(sim::VideoPacket(sim::FrameAt(0, time)), frame == 0 || frame == kMiddleFrame);
        pass(sim::AudioPacket(0, time, sim::SoundAt(time)), frame == 0);
    }
    return depths;
}

Allowance AllowanceFor(const Exchange& exchange, Action action, const Depth& depth)
{
    const bool isGarbled = action == Action::Garbage || action == Action::Corrupt;
    const bool isPlayed = exchange.reply == Reply::Live || exchange.reply == Reply::Replay;
    return {.silence = isPlayed && (action == Action::Stall || (isGarbled && !depth.isInStream)),
            .group = isGarbled && depth.isInStream,
            .channel = exchange.reply == Reply::Export && action == Action::Close && depth.isBetweenPackets,
            .damage = exchange.reply == Reply::Export && isGarbled && depth.isInStream,
            .firmware = exchange.reply == Reply::Firmware};
}

void AddCases(std::vector<Case>& cases, const Exchange& exchange, size_t skip, const std::vector<Depth>& depths,
              sim::Framing framing)
{
    for (const Depth& depth : depths) {
        for (const auto& [action, name] : kActions) {
            // Text has no checksum: with one byte changed, it is simply another reply.
            if (action == Action::Corrupt && !depth.isInStream)
                continue;
            cases.push_back({Format("%s after %zu bytes of %s #%zu, framing %s", name, depth.after, exchange.match,
                                    skip + 1, sim::NameOf(framing).data()),
                             {.match = exchange.match, .action = action, .after = depth.after, .skip = skip},
                             AllowanceFor(exchange, action, depth),
                             framing});
        }
    }
}

std::vector<Case> AllCases(const std::vector<sim::Request>& requests, sim::Framing framing)
{
    std::vector<Case> cases;
    for (const Exchange& exchange : kExchanges) {
        auto own = requests;
        std::erase_if(own, [&](const sim::Request& request) { return !request.Contains(exchange.match); });
        for (size_t skip = 0; skip < exchange.times; ++skip) {
            AddCases(cases, exchange, skip, DepthsInReply(own.at(skip)), framing);
            if (exchange.reply >= Reply::Live)
                AddCases(cases, exchange, skip, DepthsInStream(own.at(skip)), framing);
        }
    }
    return cases;
}

// The usual sample has a case or two of nearly every exchange, and moves on through the actions, the depths and the
// manners of ending a reply, whose cases differ only in their depths. `all` has the cases of each manner.
std::vector<Case> ChosenOf(const std::vector<std::vector<Case>>& all)
{
    size_t first = 1, stride = 31;
    const char* const choice = std::getenv("TARSK_SWEEP");
    if (choice && (std::sscanf(choice, "%zu/%zu", &first, &stride) != 2 || first < 1 || first > stride))
        throw std::invalid_argument("TARSK_SWEEP is not K/N");

    // From the end, for the export's waits are the longest.
    std::vector<Case> chosen;
    for (size_t place = first, turn = 0; place <= all.front().size(); place += stride, ++turn) {
        const std::vector<Case>& cases = all[turn % all.size()];
        chosen.push_back(cases[cases.size() - std::min(place, cases.size())]);
    }
    std::printf("%zu of %zu cases\n", chosen.size(), all.front().size());
    return chosen;
}

// Gives the steps that failed and were tried again.
std::string RunCase(const Case& test)
{
    sim::Recorder recorder({.framing = test.framing});
    recorder.Inject(test.fault);
    std::string outcome;
    for (const std::string& step : RunScenario(recorder, test.allowance))
        outcome += (outcome.empty() ? "failed " : ", ") + step;
    if (!recorder.WaitForStrikes(1, 0s))
        throw std::runtime_error("the fault did not strike");
    return outcome.empty() ? "no step failed" : outcome;
}

class Tally {
public:
    void Run(const Case& test)
    {
        const auto start = std::chrono::steady_clock::now();
        std::string outcome = "unsound";
        try {
            outcome = RunCase(test);
        } catch (const std::exception& error) {
            ADD_FAILURE() << test.name << ": " << error.what();
        }
        const std::lock_guard lock(m_mutex);
        ++m_outcomes[outcome];
        m_longest = std::max(m_longest, std::pair(std::chrono::steady_clock::now() - start, test.name));
    }

    void Print() const
    {
        for (const auto& [outcome, runs] : m_outcomes)
            std::printf("%5d runs: %s\n", runs, outcome.c_str());
        std::printf("The longest took %lld s: %s\n", m_longest.first / 1s, m_longest.second.c_str());
    }

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_outcomes;
    std::pair<std::chrono::steady_clock::duration, std::string> m_longest;
};

// Runs spend most of their time waiting, so several go at once. An event that is posted holds its object, so each
// thread goes on pumping until the plug-in has stopped.
void RunCases(const std::vector<Case>& cases)
{
    constexpr size_t kThreads = 12;
    Plugin plugin;
    Tally tally;
    std::atomic<size_t> next = 0, finished = 0;
    const auto work = [&](const std::stop_token& stop) {
        const com::Apartment apartment(COINIT_APARTMENTTHREADED);
        for (size_t index = 0; (index = next++) < cases.size(); ++finished)
            tally.Run(cases[index]);
        PumpIdlyUntil([&] { return stop.stop_requested(); }, kForever);
    };

    std::vector<std::jthread> workers;
    while (workers.size() < kThreads)
        workers.emplace_back(work);
    PumpIdlyUntil([&] { return finished == cases.size(); }, kForever);
    tally.Print();
    EXPECT_TRUE(plugin.Stop(sim::kPatience));
}

std::vector<sim::Framing> FramingsToSweep()
{
    if (const char* const name = std::getenv("TARSK_SWEEP_FRAMING"))
        return {sim::FramingNamed(name)};
    if (std::getenv("TARSK_SWEEP"))
        return {sim::Framing::Close};
    return {sim::Framing::Close, sim::Framing::Length, sim::Framing::Chunked};
}

// Its requests say which exchanges there are, and how long their replies.
std::vector<sim::Request> RunWithoutFault(sim::Framing framing)
{
    const Plugin plugin;
    sim::Recorder recorder({.framing = framing});
    RunScenario(recorder, {});
    return recorder.Requests();
}

TEST(FaultSweep, EveryRunEndsInAStatedResultAndLeavesNothingBehind)
{
    const com::Apartment apartment(COINIT_APARTMENTTHREADED);
    std::vector<std::vector<Case>> cases;
    for (const sim::Framing framing : FramingsToSweep()) {
        const std::vector<sim::Request> requests = RunWithoutFault(framing);
        for (const sim::Request& request : requests) {
            const auto isIt = [&](const Exchange& exchange) { return request.Contains(exchange.match); };
            EXPECT_TRUE(std::ranges::any_of(kExchanges, isIt)) << request.path << " is not swept";
        }
        cases.push_back(AllCases(requests, framing));
    }

    const Footprint start(Footprint::kThreadLibraryHandles);
    RunCases(ChosenOf(cases));
    EXPECT_TRUE(start.IsRestored());
}

}  // namespace
}  // namespace tarsk::test
