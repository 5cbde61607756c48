// The simulator as a program. It prints the URL of each recorder, and runs until its input ends.
#include "recorder/Recorder.h"

#include <fcntl.h>
#include <io.h>

#include <future>
#include <iostream>
#include <list>
#include <map>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Options : sim::Settings {
    int recorders = 1;
    int files = 0;
    int fileSeconds = 10;
    int alarmPeriod = 0;
};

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
};
// clang-format on

std::string Usage()
{
    std::string usage = "Usage: simulator [OPTION...]";
    for (const auto& [name, option] : kOptions)
        usage += "\n  " + name + (option.value.empty() ? "" : ' ' + option.value) + ": " + option.help;
    return usage;
}

Options Parse(char** argument)
{
    Options options;
    try {
        for (; *argument; ++argument) {
            const auto& option = kOptions.at(*argument);
            const char* value = option.value.empty() ? "" : *++argument;
            if (!value)
                throw std::invalid_argument("no value");
            option.apply(options, value);
        }
    } catch (const std::logic_error&) {
        throw std::runtime_error(Usage());
    }
    if (options.files > 0 && options.channels > 0)
        options.recordings = sim::ManyRecordings(options.files, options.channels, seconds(options.fileSeconds));
    return options;
}

void Run(Options options)
{
    std::list<sim::Recorder> recorders;
    for (int count = 0; count < options.recorders; ++count) {
        std::cout << recorders.emplace_back(options).Url() << std::endl;
        options.port += options.port != 0;
    }

    const auto inputEnded = std::async(std::launch::async, [] { std::cin.ignore(PTRDIFF_MAX); });
    const milliseconds period(options.alarmPeriod);
    for (bool raise = true; period.count() > 0 && inputEnded.wait_for(period) != std::future_status::ready;
         raise = !raise)
        for (auto& recorder : recorders)
            raise ? recorder.Raise(sim::Event::Alarm, 0) : recorder.Clear(sim::Event::Alarm, 0);
    inputEnded.wait();
}

}  // namespace

int main(int, char** arguments)
{
    _setmode(_fileno(stdout), _O_BINARY);  // no carriage return behind a URL
    try {
        Run(Parse(arguments + 1));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
