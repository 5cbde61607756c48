// The simulator as a program. It prints the URL of each recorder, and runs until its input ends. Each line of the
// input is a command: "restart N" restarts recorder N, from 0, and "drop N MATCH" closes its connections that match.
// "stall N COUNT [MATCH]" has its live streams, or the streams whose request has MATCH, stop inside a frame, and says
// "stalling"; once COUNT have, it answers no request at all, and says "stalled", or "not stalled" when they do not
// come. With --control, the output and the input are a connection to that port of the loopback address instead.
#include "recorder/Recorder.h"
#include "recorder/Socket.h"

#include <fcntl.h>
#include <io.h>

#include <future>
#include <iostream>
#include <list>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Settings with the program's own options added, so that a recorder can be made straight from the
// result of Parse. Zero switches a feature off: no generated recordings, no periodic alarm, and no
// control connection, which leaves standard input and output.
struct Options : sim::Settings {
    int recorders = 1;
    int files = 0;
    int fileSeconds = 10;
    int alarmPeriod = 0;
    uint16_t control = 0;
};

// One row of the option table, which serves both Parse and Usage. `value` is the placeholder shown
// in the help, and its presence also tells Parse to take the next argument.
struct Option {
    std::string value;  // empty for a switch
    std::string help;
    void (*apply)(Options& options, const std::string& value);
};

// clang-format off
const std::map<std::string, Option> kOptions = {
    {"--address", {"IP", "where to listen", [](auto& o, auto& v) { o.address = v; }}},
    {"--port", {"N", "the first recorder's port", [](auto& o, auto& v) { o.port = std::stoi(v); }}},
    {"--recorders", {"N", "how many to run", [](auto& o, auto& v) { o.recorders = std::stoi(v); }}},
    {"--channels", {"N", "video channels", [](auto& o, auto& v) { o.channels = std::stoi(v); }}},
    {"--audio", {"N", "channels with sound", [](auto& o, auto& v) { o.audioInputs = std::stoi(v); }}},
    {"--unpaced", {"", "stream as fast as the client reads", [](auto& o, auto&) { o.paced = false; }}},
    {"--frame-size", {"BYTES", "pad frames to this size", [](auto& o, auto& v) { o.frameSize = std::stoul(v); }}},
    {"--stamp", {"", "end each frame with the time of sending", [](auto& o, auto&) { o.stampFrames = true; }}},
    {"--repeat-headers", {"", "begin every frame with the SPS and PPS", [](auto& o, auto&) { o.repeatHeaders = true; }}},
    {"--files", {"N", "recordings in all, with gaps between", [](auto& o, auto& v) { o.files = std::stoi(v); }}},
    {"--file-seconds", {"S", "the length of each", [](auto& o, auto& v) { o.fileSeconds = std::stoi(v); }}},
    {"--block", {"N", "files in a block of a reply", [](auto& o, auto& v) { o.filesPerBlock = std::stoul(v); }}},
    {"--discovery", {"", "answer discovery probes", [](auto& o, auto&) { o.discoverable = true; }}},
    {"--alarm", {"MS", "switch the first alarm input this often", [](auto& o, auto& v) { o.alarmPeriod = std::stoi(v); }}},
    {"--control", {"PORT", "talk over a connection to this port", [](auto& o, auto& v) { o.control = std::stoi(v); }}},
};
// clang-format on

std::string Usage()
{
    std::string usage = "Usage: simulator [OPTION...]";
    // The map is sorted by name, and so are the lines, for example "--port N: the first recorder's
    // port".
    for (const auto& [name, option] : kOptions)
        usage += "\n  " + name + (option.value.empty() ? "" : ' ' + option.value) + ": " + option.help;
    return usage;
}

Options Parse(char** argument)
{
    Options options;
    try {
        // The argument array ends with a null pointer, which ends the loop.
        for (; *argument; ++argument) {
            const auto& option = kOptions.at(*argument);
            // When the last option lacks its value, this steps onto the closing null. The check
            // below must throw then, before the loop can step past the end.
            const char* value = option.value.empty() ? "" : *++argument;
            if (!value)
                throw std::invalid_argument("no value");
            option.apply(options, value);
        }
    } catch (const std::logic_error&) {
        // An unknown name makes `at` throw, and a bad number makes std::stoi or std::stoul throw.
        // Those exceptions are all logic errors, so each ends in the usage text.
        throw std::runtime_error(Usage());
    }
    // Waits until all arguments are read, as the recordings depend on three options that may come
    // in any order.
    if (options.files > 0 && options.channels > 0)
        options.recordings = sim::ManyRecordings(options.files, options.channels, seconds(options.fileSeconds));
    return options;
}

// Standard input and output, or a connection.
class Terminal {
public:
    explicit Terminal(uint16_t port)
    {
        if (port == 0)
            return;
        m_connection.emplace(SOCK_STREAM, IPPROTO_TCP);
        const sockaddr_in peer = sim::Endpoint("127.0.0.1", port);
        sim::Require(connect(m_connection->Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0,
                     "connect");
    }

    void WriteLine(const std::string& line)
    {
        if (!m_connection) {
            // std::endl flushes, so a program that reads this through a pipe gets the line at
            // once.
            std::cout << line << std::endl;
            return;
        }
        const std::string bytes = line + '\n';
        sim::Require(send(m_connection->Get(), bytes.data(), static_cast<int>(bytes.size()), 0) == std::ssize(bytes),
                     "send");
    }

    // False once the input has ended.
    bool ReadLine(std::string& line)
    {
        if (!m_connection)
            return static_cast<bool>(std::getline(std::cin, line));
        line.clear();
        // Reads single bytes, so that nothing beyond the newline has to be kept for the next call.
        // If the connection ends inside a line, the result is false and that part is not obeyed,
        // whereas std::getline still delivers an unfinished last line.
        for (char character = 0; recv(m_connection->Get(), &character, 1, 0) == 1; line += character) {
            if (character == '\n')
                return true;
        }
        return false;
    }

private:
    // Declared before the connection, and so constructed before it and destroyed after it.
    sim::Winsock m_winsock;
    std::optional<sim::Socket> m_connection;
};

// Works with two rules. The first stops each matching reply after 30000 bytes, header included.
// The second goes in once enough of them have struck or the wait has failed; it matches any
// request and, with `after` at zero, strikes before the first byte of the reply.
void Stall(sim::Recorder& recorder, size_t streams, const std::string& match, Terminal& terminal)
{
    constexpr size_t kFrameStart = 30000;
    recorder.Inject({.match = match, .action = sim::Action::Stall, .after = kFrameStart, .times = sim::kAlways});
    terminal.WriteLine("stalling");
    const bool hasStalled = recorder.WaitForStrikes(streams);
    recorder.Inject({.action = sim::Action::Stall, .times = sim::kAlways});
    terminal.WriteLine(hasStalled ? "stalled" : "not stalled");
}

std::string StreamsToStall(std::istringstream& words)
{
    // The caller has already taken the command, the index and the count from the line, so the next
    // word, if there is one, is the match.
    std::string match;
    words >> match;
    return match.empty() ? "realmonitor" : match;
}

void Obey(std::vector<sim::Recorder*>& recorders, const std::string& line, Terminal& terminal)
{
    std::istringstream words(line);
    std::string command, match;
    size_t index = 0;
    // The third word has two meanings: in "drop 0 realmonitor" it is the text to match, but in
    // "stall 0 4" it is the count. Without a second word the index stays 0, so "restart" alone
    // means the first recorder.
    words >> command >> index >> match;
    // A line with an index out of range is ignored, as is an unknown command further down.
    if (index >= recorders.size())
        return;
    if (command == "restart")
        recorders[index]->Restart();
    else if (command == "drop")
        recorders[index]->Drop(match);
    else if (command == "stall")
        Stall(*recorders[index], std::stoul(match), StreamsToStall(words), terminal);
}

void Run(Options options)
{
    Terminal terminal(options.control);
    // A list never moves its elements, so the pointers in byIndex stay valid while more recorders
    // are added. The vector gives the commands access by number.
    std::list<sim::Recorder> recorders;
    std::vector<sim::Recorder*> byIndex;
    for (int count = 0; count < options.recorders; ++count) {
        terminal.WriteLine(byIndex.emplace_back(&recorders.emplace_back(options))->Url());
        // From port 8000 the recorders get 8000, 8001 and so on, while 0 stays 0 for each of them.
        options.port += options.port != 0;
    }

    // Commands are read on a second thread, which leaves this one free for the alarm. The async
    // policy matters: a deferred task would not start until the final wait. The future is declared
    // after the recorders and the terminal, so its destructor waits for the thread before they go.
    const auto inputEnded = std::async(std::launch::async, [&] {
        for (std::string line; terminal.ReadLine(line);)
            Obey(byIndex, line, terminal);
    });
    const milliseconds period(options.alarmPeriod);
    // The timed wait is also the clock: with a period of 500 ms the alarm is raised at 500,
    // cleared at 1000 and raised again at 1500, until the input ends. A period of zero skips the
    // loop.
    for (bool raise = true; period.count() > 0 && inputEnded.wait_for(period) != std::future_status::ready;
         raise = !raise)
        for (auto& recorder : recorders)
            raise ? recorder.Raise(sim::Event::Alarm, 0) : recorder.Clear(sim::Event::Alarm, 0);
    // Keeps the recorders alive until the input ends when there is no alarm to switch.
    inputEnded.wait();
}

}  // namespace

int main(int, char** arguments)
{
    _setmode(_fileno(stdout), _O_BINARY);  // no carriage return behind a URL
    try {
        // Skips the program's own name.
        Run(Parse(arguments + 1));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
