#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/Calls.h"

namespace client {

// What follows the command's name: [URL] [--option [value...]]... A wrong use throws std::invalid_argument.
class CommandLine {
public:
    explicit CommandLine(const std::vector<std::string>& words);

    const std::string& Url() const;
    bool Has(const std::string& option) const { return m_values.contains(option); }

    const std::string& Text(const std::string& option) const { return Values(option).back(); }
    long Number(const std::string& option) const { return Numbers(option).back(); }
    std::vector<long> Numbers(const std::string& option) const;
    DATE Time(const std::string& option) const { return ParseTime(Text(option)); }

private:
    const std::vector<std::string>& Values(const std::string& option) const;

    std::map<std::string, std::vector<std::string>> m_values;  // the URL stands under ""
};

// One command of the client; a constant of this type at namespace scope adds it. `run` prints its results to
// standard output and throws on failure.
struct Command {
    Command(const char* commandName, const char* commandUsage, void (*function)(const CommandLine&));

    static std::map<std::string, const Command*>& All();

    const char* usage;
    void (*run)(const CommandLine&);
};

}  // namespace client
