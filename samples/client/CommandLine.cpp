/*
 * Sorts a command's words into options with their values, checks them against what the command
 * declares, and keeps the registry of commands. The constructor groups the words by option and
 * rejects unknown options and wrong numbers of values, so that the accessors can read by name
 * afterwards. Whether a value is a number shows only when Numbers reads it. Command objects enter
 * themselves in the map that All returns.
 */
#include "client/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace client {
namespace {

// A required --track with the value N and kMany gives --track N..., an optional --rate with
// PERCENT gives [--rate PERCENT].
std::string Shown(const Option& option)
{
    std::string shown = *option.name ? option.name : "";
    if (option.value)
        shown += (shown.empty() ? "" : " ") + std::string(option.value) + (option.count == Option::kMany ? "..." : "");
    return option.isOptional ? '[' + shown + ']' : shown;
}

void CheckCount(const Option& option, size_t count)
{
    const std::string name = *option.name ? option.name : "";
    if (name.empty() && count != 1)
        throw std::invalid_argument("One URL is needed.");
    if (option.count == Option::kNone && count > 0)
        throw std::invalid_argument(name + " takes no value.");
    if (option.count != Option::kNone && count == 0)
        throw std::invalid_argument(name + " needs a value.");
    if (option.count == Option::kOne && count > 1)
        throw std::invalid_argument(name + " takes one value.");
}

}  // namespace

CommandLine::CommandLine(const std::vector<Option>& options, const std::vector<std::string>& words)
{
    std::vector<std::string>* values = &m_values[""];
    for (const std::string& word : words) {
        // Only two dashes begin an option, so -5 is a value. A repeated option continues its list:
        // --track 1 --track 2 equals --track 1 2. The entry is made even when no value follows,
        // which is how Has finds a switch.
        if (word.starts_with("--"))
            values = &m_values[word];
        else
            values->push_back(word);
    }
    // This waits for the end of the loop because values may point at this entry until then; later
    // insertions into a map do not move it.
    if (m_values[""].empty())
        m_values.erase("");

    for (const auto& given : m_values) {
        const std::string& name = given.first;
        if (std::ranges::none_of(options, [&](const Option& option) { return option.name == name; }))
            throw std::invalid_argument(name.empty() ? '"' + given.second.front() + "\" belongs to no option."
                                                     : "There is no option " + name + '.');
    }
    for (const Option& option : options) {
        // A required option that is absent is checked as one given with no values, which yields
        // the same message.
        if (const auto given = m_values.find(option.name); given != m_values.end())
            CheckCount(option, given->second.size());
        else if (!option.isOptional)
            CheckCount(option, 0);
    }
}

// The option must have been given, or at throws std::out_of_range, which Main reports as a failure
// and not as a wrong use.
std::vector<long> CommandLine::Numbers(const std::string& option, long least) const
{
    std::vector<long> numbers;
    for (const std::string& text : m_values.at(option)) {
        const char* const end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, numbers.emplace_back());
        // from_chars stops at the first character it cannot use: 12x reads as 12 with ptr short of
        // end, and is refused. Empty text and numbers beyond a long are reported in ec.
        if (parsed.ec != std::errc() || parsed.ptr != end)
            throw std::invalid_argument(option + " takes a whole number.");
        if (numbers.back() < least)
            throw std::invalid_argument(option + " takes a whole number of at least " + std::to_string(least) + '.');
    }
    return numbers;
}

Command::Command(const char* commandName, const char* commandSummary, std::vector<Option> commandOptions,
                 void (*function)(const CommandLine&))
    : summary(commandSummary), options(std::move(commandOptions)), run(function)
{
    // The map keeps the address, so a Command must stay where it was constructed.
    All()[commandName] = this;
}

std::map<std::string, const Command*>& Command::All()
{
    // Being local, the map is made on first use, so constants in other source files can register
    // during static initialization in whatever order that runs.
    static std::map<std::string, const Command*> commands;
    return commands;
}

std::string Command::Usage() const
{
    std::string usage;
    for (const Option& option : options)
        usage += (usage.empty() ? "" : " ") + Shown(option);
    return usage;
}

std::runtime_error NoSuchTrack(long track)
{
    return std::runtime_error("The recorder has no track " + std::to_string(track) + '.');
}

}  // namespace client
