#include "client/CommandLine.h"

#include <charconv>
#include <stdexcept>

namespace client {

CommandLine::CommandLine(const std::vector<std::string>& words)
{
    std::vector<std::string>* values = &m_values[""];
    for (const std::string& word : words) {
        if (word.starts_with("--"))
            values = &m_values[word];
        else
            values->push_back(word);
    }
}

const std::string& CommandLine::Url() const
{
    if (m_values.at("").size() != 1)
        throw std::invalid_argument("One URL is needed.");
    return m_values.at("").front();
}

std::vector<long> CommandLine::Numbers(const std::string& option) const
{
    std::vector<long> numbers;
    for (const std::string& text : Values(option)) {
        const char* const end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, numbers.emplace_back());
        if (parsed.ec != std::errc() || parsed.ptr != end)
            throw std::invalid_argument(option + " takes a whole number.");
    }
    return numbers;
}

const std::vector<std::string>& CommandLine::Values(const std::string& option) const
{
    if (!Has(option) || m_values.at(option).empty())
        throw std::invalid_argument(option + " needs a value.");
    return m_values.at(option);
}

Command::Command(const char* commandName, const char* commandUsage, void (*function)(const CommandLine&))
    : usage(commandUsage), run(function)
{
    All()[commandName] = this;
}

std::map<std::string, const Command*>& Command::All()
{
    static std::map<std::string, const Command*> commands;
    return commands;
}

}  // namespace client
