#pragma once

#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/Calls.h"

namespace client {

// One option of a command, as its usage shows it: "--track N...", "[--rate PERCENT]", "--cross-subnet".
struct Option {
    enum Count { kOne, kMany, kNone };

    const char* name;             // empty for the URL
    const char* value = nullptr;  // shown in the usage; null for a switch
    Count count = kOne;
    bool isOptional = false;
};

inline const Option kUrl{.name = "", .value = "URL"};

// What follows the command's name: [URL] [--option [value...]]... A wrong use throws std::invalid_argument: an option
// that the command lacks or misses, or a wrong number of values, at once; a value that does not read, when it is read.
class CommandLine {
public:
    CommandLine(const std::vector<Option>& options, const std::vector<std::string>& words);

    const std::string& Url() const { return Text(""); }
    bool Has(const std::string& option) const { return m_values.contains(option); }

    const std::string& Text(const std::string& option) const { return m_values.at(option).front(); }
    long Number(const std::string& option, long least = LONG_MIN) const { return Numbers(option, least).front(); }
    std::vector<long> Numbers(const std::string& option, long least = LONG_MIN) const;
    DATE Time(const std::string& option) const { return ParseTime(Text(option)); }

private:
    std::map<std::string, std::vector<std::string>> m_values;  // the URL stands under ""
};

// One command of the client; a constant of this type at namespace scope adds it. `run` prints its results to
// standard output and throws on failure.
struct Command {
    Command(const char* commandName, const char* commandSummary, std::vector<Option> commandOptions,
            void (*function)(const CommandLine&));

    static std::map<std::string, const Command*>& All();

    std::string Usage() const;

    const char* summary;  // what it does, in a sentence
    std::vector<Option> options;
    void (*run)(const CommandLine&);
};

// What it means to the user that the plug-in refused a track: track ids count from 0, one for each channel.
std::runtime_error NoSuchTrack(long track);

}  // namespace client
